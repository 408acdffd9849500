#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Turns device nodes matching the port pattern appearing in or vanishing
// from their directory into arrival and removal events. Reads inotify events
// of the directory, so that a node removed and created again at once (a
// module re-enumerating after a reboot) still gives both events; works for
// /dev as well as for the virtual module's links.
class HotPlugWatcher : public QObject
{
    Q_OBJECT

public:
    explicit HotPlugWatcher(const QString& portPattern, QObject* parent = nullptr);
    ~HotPlugWatcher() override;

signals:
    void DeviceArrived(QString path);
    void DeviceRemoved(QString path);

private:
    void ReadEvents();

    QString mPattern;
    QString mDirectory;
    int mFd = -1;
    int mWatch = -1;
    QSocketNotifier* mNotifier = nullptr;
};
