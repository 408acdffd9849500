#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QString>

// Turns device nodes matching the port pattern appearing in or vanishing
// from their directory into arrival and removal events (inotify through
// QFileSystemWatcher; works for /dev and for the virtual module's links).
class HotPlugWatcher : public QObject
{
    Q_OBJECT

public:
    explicit HotPlugWatcher(const QString& portPattern, QObject* parent = nullptr);

    bool IsWatching() const { return !mWatcher.directories().isEmpty(); }
    QSet<QString> Present() const { return mPresent; }

signals:
    void DeviceArrived(QString path);
    void DeviceRemoved(QString path);

private:
    void Rescan();
    QSet<QString> Scan() const;

    QString mPattern;
    QString mDirectory;
    QFileSystemWatcher mWatcher;
    QSet<QString> mPresent;
};
