// Actions off the owner's thread: the window's exchanges with the module run
// on the session's ActionRunner, one at a time. The parts keep their
// synchronous operations (the command-line tool calls them as they are); the
// work of an action calls them on the runner's worker, where their leases
// nest in the action's lease, and what they tell the session (SessionSink)
// is carried to the owner's thread.
#include "app/ModuleSession.h"

#include "app/ModuleRegisters.h"
#include "engine/CCmdEngine.h"
#include "link/CPosixSerialIF.h"
#include "link/Log.h"
#include "threads/ActionRunner.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

QString ModuleSession::ActionUnderWayText()
{
    return QCoreApplication::translate("ModuleSession", "Waiting for the module to answer...");
}

bool ModuleSession::ActionRunning() const
{
    return mActions && mActions->Running();
}

bool ModuleSession::RunAction(std::function<void()> work, std::function<void()> done)
{
    LinkOwner::Lease lease = SessionSink::ActionLease(*mLinkOwner);
    if (!lease)
        return false;
    if (!mActionsInBackground) {
        if (work)
            work();
        lease.Release();
        if (done)
            done();
        return true;
    }
    return mActions->Start(std::move(lease), std::move(work), std::move(done));
}

void ModuleSession::OnOwnersThread(const std::function<void()>& call)
{
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    if (mAbandon)
        return;
    // The call holds what it needs by value: once the wait is given up it
    // may still run (until the session goes), but touches no caller's stack.
    const auto done = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        this,
        [call, done] {
            call();
            done->release();
        },
        Qt::QueuedConnection);
    while (!done->tryAcquire(1, 20))
        if (mAbandon)
            return;
}

void ModuleSession::OnActionFinished()
{
    // A pass refused while the action used the link runs now.
    if (mLinkOwner->TakeDeferredPass())
        StartDiscovery();
}

void ModuleSession::IdentifyAgainLater()
{
    const int port = mIdentifyAgainPort;
    QTimer::singleShot(ModuleRegisters::kNotAnsweringRetryMs, this, [this, port] {
        // Not when another module was chosen, the port closed or the owner
        // is going away; later while the link is used.
        if (mShuttingDown || port < 0 || mIdentifyAgainPort != port || IsConnected() ||
            mAppIF->SerialLink().OpenPortNumber() != port)
            return;
        LinkOwner::Lease lease = mLinkOwner->ForConnecting();
        if (!lease || mActions->Running()) {
            IdentifyAgainLater();
            return;
        }
        qCDebug(lcThreads) << "identifying the module on port" << port << "again";
        mActions->Start(
            std::move(lease), [this, port] { IdentifyOpenPort(port); },
            [this] {
                if (mIdentifyAgainPort >= 0)
                    IdentifyAgainLater();
            },
            false);
    });
}
