#include "link/HotPlugWatcher.h"

#include "link/Log.h"
#include "link/PortPattern.h"

#include <QDir>
#include <QFileInfo>

HotPlugWatcher::HotPlugWatcher(const QString& portPattern, QObject* parent)
    : QObject(parent)
    , mPattern(portPattern)
    , mDirectory(PortPattern::Directory(portPattern))
{
    if (!mWatcher.addPath(mDirectory))
        qCWarning(lcLink) << "cannot watch" << mDirectory << "for devices";
    mPresent = Scan();
    connect(&mWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { Rescan(); });
}

QSet<QString> HotPlugWatcher::Scan() const
{
    QSet<QString> found;
    const QDir dir(mDirectory);
    const QStringList names = dir.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (PortPattern::PortNumberOf(mPattern, path) >= 0)
            found.insert(path);
    }
    return found;
}

void HotPlugWatcher::Rescan()
{
    const QSet<QString> now = Scan();
    for (const QString& path : now)
        if (!mPresent.contains(path))
            emit DeviceArrived(path);
    for (const QString& path : mPresent)
        if (!now.contains(path))
            emit DeviceRemoved(path);
    mPresent = now;
}
