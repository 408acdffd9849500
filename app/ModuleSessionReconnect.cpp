// The session's side of finding the module again, also across the module's
// reboot during an update:
//  1. The reconnect stage (ReconnectThread, on its own thread) sets the chain
//     "reconnecting", sends the reboot request, closes the link and calls
//     UpdateChain's ReleaseLinkForReconnect.
//  2. The locator finds the module: DeviceListLocator's discovery pass (over
//     this session's link, started on an arrival through ArrivalMayLocate and
//     HandLinkToPass) connects the entry PreferredSerial selects with
//     ConnectFoundModule; a fleet's pass (over a link of its own) hands the
//     port its module is on now to ConnectReturningModule. At a pass's end
//     the chain looks again while the port is busy with another program.
//  3. The stage asks TakeLinkBackAfterReconnect until the module under update
//     is connected again (not while a pass that uses this link runs or is
//     asked for, nor while a connection is being made), or gives up with
//     EndReconnectWait. Who uses the link meanwhile is LinkOwner's to
//     decide: the pass and the connection hold leases, and the take-back is
//     decided under its lock, so that neither starts between them.
#include "app/ModuleSession.h"

#include "app/UpdateChain.h"


#include "engine/CCmdEngine.h"
#include "link/Log.h"
#include "link/PortFailure.h"
#include "threads/ActionRunner.h"

#include <QFile>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

QString ModuleSession::ConnectFoundModule(int port, std::function<void()> then)
{
    // The pass has ended its use of the link with its result.
    mPassLease.Release();
    LinkOwner::Lease lease = mLinkOwner->ForConnecting();
    if (!lease) {
        ShowStatus(lease.Refusal());
        if (then)
            then();
        return lease.Refusal();
    }
    CloseModuleLink();
    if (port < 0 || !mActionsInBackground) {
        const QString text = port >= 0 ? DoConnectToPort(port) : QString();
        lease.Release();
        if (then)
            then();
        return text;
    }
    // Identified on the action runner; the window shows the result when it comes.
    mActions->Start(std::move(lease), [this, port] { DoConnectToPort(port); }, [this, then] {
        if (mIdentifyAgainPort >= 0)
            IdentifyAgainLater();
        if (then)
            then();
    });
    return QString();
}

bool ModuleSession::ConnectReturningModule(int port)
{
    // During an update only in the reconnect wait, once the stage has sent
    // the reboot request and closed the link.
    if (mShuttingDown)
        return false;
    const LinkOwner::Lease lease = mLinkOwner->ForConnecting();
    if (!lease)
        return false;
    CloseModuleLink();
    ConnectAndIdentify(port);
    return true;
}

void ModuleSession::StartDiscovery()
{
    if (mLocator && !mShuttingDown)
        mLocator->LocateModule();
}

QString ModuleSession::PreferredSerial() const
{
    // During an update the module under update is the one to come back to,
    // whichever module was identified meanwhile.
    return mChain->UpdateInProgress() ? mChain->UpdateSerialNumber() : LastConnectedSerialNumber();
}

bool ModuleSession::HandLinkToPass(const std::function<void()>& startPass)
{
    // While the update chain uses the link (outside its reconnect wait), the
    // pass runs when the chain has ended. (The locator
    // starts no pass while one runs: a lease of the last is done with.)
    mPassLease.Release();
    LinkOwner::Lease lease = mLinkOwner->ForDiscoveryPass();
    if (!lease) {
        qCDebug(lcThreads) << "discovery deferred:" << lease.Refusal();
        return false;
    }
    CloseModuleLink();
    mPassLease = std::move(lease);
    startPass();
    return true;
}

void ModuleSession::LocatePassEnded(const PortOpenFailures& failures, bool anotherPassComing)
{
    mPassLease.Release();
    mChain->PassEnded(failures, anotherPassComing);
}

bool ModuleSession::ArrivalMayLocate()
{
    // During an update only the module under update coming back is looked
    // for; the reconnect stage may still be using the link (reboot request,
    // close): the pass then waits for it.
    return mLinkOwner->ArrivalMayLocate(mChain->State().ReconnectInProgress());
}

bool ModuleSession::RemovalMayLocate() const
{
    return mLinkOwner->RemovalMayLocate();
}

