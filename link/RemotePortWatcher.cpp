/*
 * Polls the ports of a server on a thread of its own and turns changes between two looks into
 * arrival and removal signals. Run owns the link; mSeen and mStop are shared with Rearm and the
 * destructor under mMutex.
 */
#include "link/RemotePortWatcher.h"

#include "link/CRfc2217SerialIF.h"
#include "link/Log.h"
#include "link/PortPattern.h"

RemotePortWatcher::RemotePortWatcher(const QString& urlPattern, QObject* parent)
    : QObject(parent)
    , mPattern(urlPattern)
{
    // Started in the body, once the members that Run uses are constructed.
    mThread = std::thread([this] { Run(); });
}

RemotePortWatcher::~RemotePortWatcher()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Set under the mutex, so Run cannot miss the wake-up between testing mStop and starting
        // to wait.
        mStop = true;
    }
    mWake.notify_all();
    mThread.join();
}

void RemotePortWatcher::Rearm(const QString& url)
{
    const int port = PortPattern::PortNumberOf(mPattern, url);
    if (port < 0 || port >= 10)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mSeen[port] = Seen::NotYet;
}

void RemotePortWatcher::Run()
{
    CRfc2217SerialIF link(mPattern);
    link.SetLooksOnly(true);
    bool first = true;
    std::unique_lock<std::mutex> lock(mMutex);
    while (!mStop) {
        link.PrepareDiscovery();
        for (int port = 0; port < link.GetPortCount() && !mStop; ++port) {
            const QString url = link.PortPath(port);
            // The open can take long; with the lock let go, Rearm need not wait for it.
            lock.unlock();
            bool up = false;
            const bool held = CRfc2217SerialIF::HeldHere(url);
            if (!held) {
                up = link.Open(port);
                link.Close();
            }
            lock.lock();
            if (held) {
                mSeen[port] = Seen::NotYet;
                continue;
            }
            // Busy with a link of this process since the look began: not seen.
            if (!up && link.LastOpenError() == EALREADY)
                continue;
            // Read after the look, so a Rearm during the look still makes a port that is up
            // arrive.
            const Seen before = mSeen[port];
            mSeen[port] = up ? Seen::Up : Seen::Down;
            if (first)
                continue;
            if (up && before != Seen::Up) {
                qCDebug(lcLink).noquote() << "port came up:" << url;
                // Sent on this thread; with automatic connections, receivers living in other
                // threads get it queued.
                emit DeviceArrived(url);
            } else if (!up && before == Seen::Up) {
                qCDebug(lcLink).noquote() << "port went down:" << url << link.LastOpenErrorText();
                emit DeviceRemoved(url);
            }
        }
        first = false;
        mWake.wait_for(lock, std::chrono::milliseconds(kIntervalMs), [this] { return mStop; });
    }
}
