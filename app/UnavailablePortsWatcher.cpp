/*
 * Waits for an update claim or a busy port's holder to end and reports it with one signal. Watch
 * sets up inotify watches, or a timer when claims cannot be watched that way; their events only
 * lead to Check, which looks at the claims and processes themselves before it emits Freed. After
 * that nothing is watched until Watch is called again.
 */
#include "app/UnavailablePortsWatcher.h"

#include "app/PortDoctor.h"
#include "link/Log.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{
constexpr int kClaimPollMs = 1000;
}

UnavailablePortsWatcher::UnavailablePortsWatcher(const QString& procDir, qint64 selfPid, QObject* parent)
    : QObject(parent)
    , mProcDir(procDir)
    , mSelfPid(selfPid)
{
    // Non-blocking, because ReadEvents reads until nothing is left and would otherwise stall the
    // owner's thread.
    mFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (mFd >= 0) {
        mNotifier = new QSocketNotifier(mFd, QSocketNotifier::Read, this);
        connect(mNotifier, &QSocketNotifier::activated, this, [this] { ReadEvents(); });
    } else {
        qCWarning(lcLink) << "no notifications of ports and claims set free:" << std::strerror(errno);
    }
    // Created stopped; Watch starts it only when there are claims but no watch on their folder.
    mPoll = new QTimer(this);
    mPoll->setInterval(kClaimPollMs);
    connect(mPoll, &QTimer::timeout, this, [this] { Check(true); });
}

UnavailablePortsWatcher::~UnavailablePortsWatcher()
{
    if (mFd >= 0)
        ::close(mFd);
}

bool UnavailablePortsWatcher::IsWatching() const
{
    return !mFreed && (mClaimWatch >= 0 || !mPortWatches.isEmpty() || mPoll->isActive());
}

void UnavailablePortsWatcher::ClearWatches()
{
    // Leaves mFreed alone: Watch resets it and Check sets it.
    if (mFd >= 0) {
        if (mClaimWatch >= 0)
            ::inotify_rm_watch(mFd, mClaimWatch);
        for (auto it = mPortWatches.cbegin(); it != mPortWatches.cend(); ++it)
            ::inotify_rm_watch(mFd, it.key());
    }
    mClaimWatch = -1;
    mPortWatches.clear();
    mPoll->stop();
    mBusy.clear();
    mClaimed.clear();
}

void UnavailablePortsWatcher::Watch(const PortOpenFailures& failures, const ClaimedPorts& claimed)
{
    ClearWatches();
    mFreed = false;
    mClaimed = claimed;
    if (!claimed.isEmpty()) {
        const QString dir = UpdateClaim::Directory();
        // A claim ends when its file, open for writing, is closed (release
        // or the process's end) or removed; looks at it (read only, as this
        // watcher's own) are not watched.
        if (mFd >= 0 && !dir.isEmpty())
            mClaimWatch = ::inotify_add_watch(mFd, QFile::encodeName(dir).constData(),
                                              IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF);
        // Also reached when inotify is missing or the folder name is empty, since mClaimWatch is
        // then still -1.
        if (mClaimWatch < 0)
            mPoll->start();
    }
    for (const PortOpenFailure& f : failures) {
        // Only ports whose holders can be seen: their end can be told.
        if (f.Kind() != PortFailureKind::Busy || mFd < 0 ||
            PortDoctor::FindHolders(f.path, mProcDir, mSelfPid).found.isEmpty())
            continue;
        // Closes without write access count too, as a holder may have opened the port read only.
        const int watch = ::inotify_add_watch(mFd, QFile::encodeName(f.path).constData(),
                                              IN_CLOSE_WRITE | IN_CLOSE_NOWRITE | IN_DELETE_SELF);
        if (watch < 0)
            continue;
        mPortWatches.insert(watch, f.path);
        mBusy << f;
    }
}

void UnavailablePortsWatcher::ReadEvents()
{
    alignas(inotify_event) char buffer[4096];
    bool claims = false;
    bool ports = false;
    for (;;) {
        const ssize_t n = ::read(mFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // A name of len bytes may follow the fixed part: with a 16-byte header and len 16, the
            // next event starts 32 bytes on.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->wd == mClaimWatch && mClaimWatch >= 0)
                claims = true;
            else if (mPortWatches.contains(event->wd))
                ports = true;
            // Events of watches given up before are left.
        }
    }
    // A port event has the claims tested too; claim events alone skip the search through the
    // processes.
    if (claims || ports)
        Check(!ports);
}

void UnavailablePortsWatcher::Check(bool claimsOnly)
{
    if (mFreed)
        return;
    bool freed = false;
    // One ended claim is enough, and only a holder of 0 counts as ended.
    for (const ClaimedPort& c : mClaimed)
        freed = freed || UpdateClaim::HolderOf(c.serial) == 0;
    if (!claimsOnly) {
        for (const PortOpenFailure& f : mBusy)
            freed = freed || PortDoctor::FindHolders(f.path, mProcDir, mSelfPid).found.isEmpty();
    }
    if (!freed)
        return;
    qCDebug(lcLink) << "an update claim or a port's holder has ended";
    // State is cleared before the signal, so a slot that calls Watch directly keeps its new
    // watches.
    mFreed = true;
    ClearWatches();
    emit Freed();
}
