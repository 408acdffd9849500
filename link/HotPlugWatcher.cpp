/*
 * Watches the directory of the port pattern through inotify and emits a signal when a matching
 * name is created, deleted or moved in or out. The constructor opens the descriptor, adds the
 * watch and connects a notifier, after which the Qt event loop drives ReadEvents. If a step fails,
 * a warning is logged and the object emits nothing.
 */
#include "link/HotPlugWatcher.h"

#include "link/Log.h"
#include "link/PortPattern.h"

#include <QDir>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

HotPlugWatcher::HotPlugWatcher(const QString& portPattern, QObject* parent)
    : QObject(parent)
    , mPattern(portPattern)
    , mDirectory(PortPattern::Directory(portPattern))
{
    mFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (mFd < 0) {
        qCWarning(lcLink) << "no device notifications:" << std::strerror(errno);
        return;
    }
    mWatch = ::inotify_add_watch(mFd, QFile::encodeName(mDirectory).constData(),
                                 IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO);
    if (mWatch < 0) {
        qCWarning(lcLink) << "cannot watch" << mDirectory << "for devices:" << std::strerror(errno);
        return;
    }
    mNotifier = new QSocketNotifier(mFd, QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
}

HotPlugWatcher::~HotPlugWatcher()
{
    if (mFd >= 0)
        ::close(mFd);
}

void HotPlugWatcher::ReadEvents()
{
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(mFd, buffer, sizeof buffer);
        // The descriptor does not block, so once the queue is empty read gives -1 and the loop
        // ends.
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Records differ in length: event->len bytes of padded name follow each header, and
            // the step must cover both to reach the next one.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0)
                continue;
            const QString path = QDir(mDirectory).filePath(QFile::decodeName(event->name));
            if (PortPattern::PortNumberOf(mPattern, path) < 0)
                continue;
            if (event->mask & (IN_CREATE | IN_MOVED_TO))
                emit DeviceArrived(path);
            else if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                emit DeviceRemoved(path);
        }
    }
}
