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
//     EndReconnectWait. The decisions are taken under ReconnectHandshake's
//     lock, so that no pass or connection starts between them.
#include "app/ModuleSession.h"

#include "engine/CCmdEngine.h"
#include "link/Log.h"
#include "link/PortFailure.h"

#include <QFile>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

QString ModuleSession::ConnectFoundModule(int port)
{
    CloseModuleLink();
    return port >= 0 ? DoConnectToPort(port) : QString();
}

bool ModuleSession::ConnectReturningModule(int port)
{
    // During an update only in the reconnect wait, once the stage has sent
    // the reboot request and closed the link.
    const bool allowed = mReconnect.BeginConnectingIf([this](bool linkReleased) {
        return !mShuttingDown && (!mChain.InProgress() || (mChain.ReconnectInProgress() && linkReleased));
    });
    if (!allowed)
        return false;
    StopStatusRead();
    CloseModuleLink();
    ConnectAndIdentify(port);
    mReconnect.EndConnecting();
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
    return mReconnect.Decided([&](bool) {
        // An update stage other than the reconnect wait owns the link: the
        // clean-up stage asks for a pass when the chain ends.
        if (mChain.InProgress() && !mChain.ReconnectInProgress()) {
            qCDebug(lcThreads) << "discovery deferred to the end of the update";
            return false;
        }
        CloseModuleLink();
        startPass();
        return true;
    });
}

void ModuleSession::LocatePassEnded(const PortOpenFailures& failures, bool anotherPassComing)
{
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
    if (!mChain.InProgress())
        return true;
    if (!mChain.ReconnectInProgress())
        return false;
    // The module under update came back. The reconnect stage may still be
    // using the link (reboot request, close): the pass waits for it.
    return mReconnect.ArrivalMayDiscover();
}

bool ModuleSession::RemovalMayLocate() const
{
    return !mChain.InProgress();
}

void ModuleSession::ReleaseLinkForReconnect()
{
    if (mReconnect.ReleaseLink())
        StartDiscovery();
}

bool ModuleSession::TakeLinkBackAfterReconnect()
{
    return mReconnect.Decided([this](bool connecting) {
        if ((mLocator && mLocator->Locating()) || connecting || !IsConnected())
            return false;
        // A module that told no serial number at the start (it ran its
        // safe-boot firmware) is known by its port.
        if (UpdateSerialNumber().isEmpty() ? ConnectedPort() != mUpdatePort
                                           : UpdateSerialNumber() != LastConnectedSerialNumber())
            return false;
        mChain.SetReconnectInProgress(false);
        return true;
    });
}

void ModuleSession::EndReconnectWait()
{
    mReconnect.Decided([this](bool) { mChain.SetReconnectInProgress(false); });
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
