// Finding the module again, and the hand-over of its link across the
// module's reboot during an update, in one place:
//  1. The reconnect stage (ReconnectThread, on its own thread) sets the chain
//     "reconnecting", sends the reboot request, closes the link and calls
//     ReleaseLinkForReconnect.
//  2. The locator finds the module: DeviceListLocator's discovery pass (over
//     this session's link, started on an arrival through ArrivalMayLocate and
//     HandLinkToPass) connects the entry PreferredSerial selects with
//     ConnectFoundModule; a fleet's pass (over a link of its own) hands the
//     port its module is on now to ConnectReturningModule. LocatePassEnded
//     looks again while the port is busy with another program.
//  3. The stage asks TakeLinkBackAfterReconnect until the module under update
//     is connected again (not while a pass that uses this link runs or is
//     asked for, nor while a connection is being made), or gives up with
//     EndReconnectWait. Who uses the link meanwhile is LinkOwner's to
//     decide: the pass and the connection hold leases, and the take-back is
//     decided under its lock, so that neither starts between them.
#include "app/ModuleSession.h"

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
    return mChain.InProgress() ? UpdateSerialNumber() : LastConnectedSerialNumber();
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
    if (!anotherPassComing && mChain.ReconnectInProgress() && !(IsConnected() && LastConnectedSerialNumber() == UpdateSerialNumber())) {
        // The module under update may be back on a port another program
        // holds (polling it at re-enumeration, or another Calyx looking at
        // it for an instant): try again while it is busy, or was during the pass.
        QString path = mAppIF->SerialLink().PortPath(mUpdatePort);
        bool busy = mUpdatePort >= 0 && !(mLocator && mLocator->PortHeldHere(mUpdatePort)) && PortHeldByAnotherProgram(path);
        for (const PortOpenFailure& f : failures)
            if (!busy && f.Kind() == PortFailureKind::Busy) {
                busy = true;
                path = f.path;
            }
        if (busy) {
            qCDebug(lcThreads) << "port under update busy:" << path;
            {
                QMutexLocker lock(&mSharedMutex);
                mBusyUpdatePort = path;
            }
            QTimer::singleShot(kBusyPortRetryMs, this, [this] {
                if (mChain.ReconnectInProgress())
                    StartDiscovery();
            });
        }
    }
    SeekUpdatedModuleLater();
}

QString ModuleSession::BusyUpdatePort() const
{
    QMutexLocker lock(&mSharedMutex);
    return mBusyUpdatePort;
}

bool ModuleSession::ArrivalMayLocate()
{
    // During an update only the module under update coming back is looked
    // for; the reconnect stage may still be using the link (reboot request,
    // close): the pass then waits for it.
    return mLinkOwner->ArrivalMayLocate(mChain.ReconnectInProgress());
}

bool ModuleSession::RemovalMayLocate() const
{
    return mLinkOwner->RemovalMayLocate();
}

void ModuleSession::ReleaseLinkForReconnect()
{
    if (mLinkOwner->ReleaseForReconnect())
        StartDiscovery();
}

bool ModuleSession::TakeLinkBackAfterReconnect()
{
    const auto moduleIsBack = [this] {
        // Not while a pass is asked for: it may still connect another module.
        if ((mLocator && mLocator->Locating()) || !IsConnected())
            return false;
        // A module that told no serial number at the start (it ran its
        // safe-boot firmware) is known by its port.
        return UpdateSerialNumber().isEmpty() ? ConnectedPort() == mUpdatePort
                                              : UpdateSerialNumber() == LastConnectedSerialNumber();
    };
    return mLinkOwner->TakeBackAfterReconnect(moduleIsBack, [this] { mChain.SetReconnectInProgress(false); });
}

void ModuleSession::EndReconnectWait()
{
    mLinkOwner->EndReconnectWait([this] { mChain.SetReconnectInProgress(false); });
}

void ModuleSession::SeekUpdatedModuleLater()
{
    if (!mSeekUpdatedModule)
        return;
    if (IsConnected() && LastConnectedSerialNumber() == UpdateSerialNumber()) {
        mSeekUpdatedModule = false;
        return;
    }
    // Another module is shown: the user has one to work with. A module that
    // is gone is found by the discovery its arrival starts.
    if (IsConnected() || mUpdatePort < 0 || !QFile::exists(mAppIF->SerialLink().PortPath(mUpdatePort)))
        return;
    QTimer::singleShot(kSeekAfterFailedUpdateMs, this, [this] {
        if (mSeekUpdatedModule && !IsConnected() && !LinkBusy() && !mShuttingDown)
            StartDiscovery();
    });
}
