#include "threads/ActionRunner.h"

#include <utility>

ActionRunner::ActionRunner(LinkOwner& link, QObject* parent)
    : QObject(parent)
    , mLink(link)
{
    mThread = std::thread([this] { Loop(); });
}

ActionRunner::~ActionRunner()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mQuit = true;
    }
    mWake.notify_all();
    mThread.join();
}

bool ActionRunner::Start(LinkOwner::Lease lease, Work work, Done done, bool shown)
{
    if (!lease || mRunning)
        return false;
    if (!mLink.RunOnThread(lease, mThread.get_id())) {
        // Nested in the owner's thread's own use: that use waits for it.
        if (work)
            work();
        lease.Release();
        if (done)
            done();
        return true;
    }
    mLease = std::move(lease);
    mDone = std::move(done);
    mRunning = true;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWork = std::move(work);
        mBusy = true;
    }
    mWake.notify_all();
    if (shown)
        emit Started();
    return true;
}

void ActionRunner::Loop()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;) {
        mWake.wait(lock, [this] { return mQuit || mBusy; });
        if (!mBusy)
            return;
        Work work = std::move(mWork);
        mWork = nullptr;
        lock.unlock();
        if (work)
            work();
        lock.lock();
        // Under the lock, so that the next action (started from the queued
        // call) finds the worker free. A queued call to an object that is
        // deleted meanwhile goes with it.
        QMetaObject::invokeMethod(this, [this] { OnWorkEnded(); }, Qt::QueuedConnection);
        mBusy = false;
        mWake.notify_all();
    }
}

void ActionRunner::OnWorkEnded()
{
    if (!mRunning)
        return;
    mLease.Release();
    mRunning = false;
    const Done done = std::exchange(mDone, nullptr);
    if (done)
        done();
    emit Finished();
}

void ActionRunner::Abandon()
{
    std::unique_lock<std::mutex> lock(mMutex);
    mWake.wait(lock, [this] { return !mBusy; });
    lock.unlock();
    mDone = nullptr;
    mLease.Release();
    mRunning = false;
}
