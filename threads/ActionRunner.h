#pragma once

#include "threads/LinkOwner.h"

#include <QObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Runs the exchanges of a module action off the owner's thread, one action
// at a time, on a worker thread of its own: the action's lease is taken on
// the owner's thread (its refusal shown there at once), handed over with the
// work, and released on the owner's thread when the work has ended; then the
// action's result is applied there. While the work runs, every other use of
// the link from another thread is refused (LinkOwner::RunOnThread), so that
// a second action never goes to the module meanwhile. Lives on the owner's
// thread.
class ActionRunner : public QObject
{
    Q_OBJECT

public:
    using Work = std::function<void()>;
    using Done = std::function<void()>;

    explicit ActionRunner(LinkOwner& link, QObject* parent = nullptr);
    // Waits for running work: whoever owns the link has interrupted its
    // waits before (see Abandon).
    ~ActionRunner() override;

    // Runs work on the worker under lease, then done on this object's thread
    // after the lease has been released. A lease nested in another use of
    // the owner's thread runs the work and done here at once. False, nothing
    // run, for an empty lease or while an action runs. shown: the owner
    // shows the action under way (Started); off for work nobody asked for
    // (a module asked again in the background).
    bool Start(LinkOwner::Lease lease, Work work, Done done = {}, bool shown = true);
    // An action's work runs or its result has not been applied yet.
    bool Running() const { return mRunning; }
    // The owner goes away: waits for running work (its waits interrupted by
    // the caller) and drops its result.
    void Abandon();

signals:
    // An action the owner shows has started.
    void Started();
    // The lease has been released and the action's result applied.
    void Finished();

private:
    void Loop();
    void OnWorkEnded();

    LinkOwner& mLink;
    LinkOwner::Lease mLease;
    Done mDone;
    bool mRunning = false;

    std::mutex mMutex;
    std::condition_variable mWake;
    Work mWork;       // handed to the worker
    bool mBusy = false; // the worker runs mWork
    bool mQuit = false;
    std::thread mThread;
};
