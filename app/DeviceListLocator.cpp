#include "app/DeviceListLocator.h"

#include "app/ModuleRelease.h"
#include "app/ModuleSession.h"
#include "app/UpdateChain.h"
#include "app/UnavailablePorts.h"
#include "engine/AppServices.h"
#include "link/Log.h"
#include "engine/AppServices.h"
#include "link/Timeline.h"

#include <QCoreApplication>
#include <QThread>

DeviceListLocator::DeviceListLocator(const QString& portPattern, const QString& baseDir, QObject* parent)
    : QObject(parent)
    , mSession(std::make_unique<ModuleSession>(portPattern, baseDir))
{
    ModuleSession* s = mSession.get();
    s->SetLocator(this);

    mDiscovery = new ModuleDiscovery(&s->Engine(), this);
    connect(mDiscovery, &ModuleDiscovery::StatusMessage, s, &ModuleSession::ShowStatusMessage);
    connect(mDiscovery, &ModuleDiscovery::DevicesFound, this, &DeviceListLocator::TakeDevicesFound);
    connect(mDiscovery, &ModuleDiscovery::PassFinished, this, &DeviceListLocator::OnPassFinished);
    connect(mDiscovery, &ModuleDiscovery::DeviceArrived, this, &DeviceListLocator::OnDeviceArrival);
    connect(mDiscovery, &ModuleDiscovery::DeviceRemoved, this, &DeviceListLocator::OnDeviceRemoval);
    connect(mDiscovery, &ModuleDiscovery::UnavailablePortsFreed, this, [this] {
        if (mDiscovery->IsRunning())
            mDiscovery->RequestAnotherPass();
        else
            StartDiscovery();
    });
    // Stamped when it happens, beside the session's own events.
    connect(this, &DeviceListLocator::DiscoveryFinished, this, [this] { RecordDiscovery(); }, Qt::DirectConnection);
}

DeviceListLocator::~DeviceListLocator()
{
    // The pass probes over the session's link: it ends before the session goes.
    mSession->BeginShutdown();
    mDiscovery->Wait();
    delete mDiscovery;
    mDiscovery = nullptr;
    mSession.reset();
}

// ---------------------------------------------------------------------------
// ModuleLocator

bool DeviceListLocator::Locating() const
{
    return mDiscovery && (mDiscovery->IsRunning() || mDiscovery->PendingRequests() > 0);
}

void DeviceListLocator::UpdateRunning(bool running)
{
    mDiscovery->SetEnabled(!running);
    mDiscovery->SetSerialsUnderUpdate(running ? QStringList{mSession->Chain().UpdateSerialNumber()} : QStringList());
    mSerialsAtUpdateStart = running ? mDiscovery->Devices().serials : QStringList();
    emit DeviceListChanged();
}

// ---------------------------------------------------------------------------
// Device list and discovery

void DeviceListLocator::SelectDeviceByUser(int index)
{
    mSession->Chain().StopSeekingUpdatedModule();
    if (mSession->RefuseWhileBusy())
        return;
    // A port another program took since the last pass: a pass shows it as
    // busy, with its holder (once the connection has ended).
    ConnectSelected(index, [this] {
        if (!mSession->IsConnected() &&
            PortFailureKindOf(mSession->AppIF().SerialLink().LastOpenError()) == PortFailureKind::Busy)
            StartDiscovery();
    });
}

bool DeviceListLocator::SelectDevice(int index)
{
    if (mSession->RefuseWhileBusy())
        return false;
    ConnectSelected(index);
    return true;
}

void DeviceListLocator::ConnectSelected(int index, std::function<void()> then)
{
    const DeviceList& devices = mDiscovery->Devices();
    // then follows the connection: in the background once it has ended.
    const bool background = mSession->ActionsInBackground();
    mSession->ConnectFoundModule(index >= 0 && index < devices.ports.size() ? devices.ports[index] : -1,
                                 background ? then : std::function<void()>());
    emit DeviceSelected(index);
    if (!background && then)
        then();
}

void DeviceListLocator::StartDiscovery()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "StartDiscovery", Qt::QueuedConnection);
        return;
    }
    if (!mDiscovery || mSession->ShuttingDown())
        return;
    if (mDiscovery->IsRunning()) {
        mSession->ShowStatusMessage(tr("A search for modules is already running."));
        mDiscovery->RequestAnotherPass();
        return;
    }
    // A module under update, or looked for after one, may not answer yet.
    mDiscovery->SetRememberNonModules(!mSession->Chain().UpdateInProgress() && !mSession->Chain().SeekingUpdatedModule());
    if (mSession->HandLinkToPass([this] { mDiscovery->Start(); }))
        emit DiscoveryStarted();
}

void DeviceListLocator::OnPassFinished()
{
    // A module another Calyx process updates was left: say so when the pass
    // connected to nothing else.
    const ClaimedPorts claimed = mDiscovery->PortsUnderOtherUpdate();
    if (!claimed.isEmpty() && !mSession->IsConnected())
        mSession->ShowStatusMessage(UnavailablePorts::UnderUpdateText(claimed.first().serial, claimed.first().pid));
    if (mDiscovery->PendingRequests() == 0 && !mStatusAfterDiscovery.isEmpty()) {
        mSession->ShowStatusMessage(mStatusAfterDiscovery);
        mStatusAfterDiscovery.clear();
    }
    const bool another = mDiscovery->TakePendingRequest();
    if (another)
        StartDiscovery();
    mSession->LocatePassEnded(mDiscovery->PortFailures(), another);
    emit DiscoveryFinished();
}

void DeviceListLocator::TakeDevicesFound(const QStringList& names, const PortList& ports, const QStringList& serials)
{
    const int selection = mDiscovery->TakeDeviceList(names, ports, serials, mSession->PreferredSerial());
    // A module in safe boot is matched against every module the pass saw.
    mSession->Release().SetModulesSeen(mDiscovery->ModulesSeen());
    emit DeviceListChanged();
    // The pass's own result: connects also during an update (the reconnect),
    // then only to the module under update, never to another one, which
    // may be another program's to update.
    if (mSession->Chain().UpdateInProgress()) {
        const DeviceList& devices = mDiscovery->Devices();
        const QString serial = mSession->Chain().UpdateSerialNumber();
        const bool underUpdate = selection >= 0 &&
            (serial.isEmpty() ? devices.ports.value(selection) == mSession->Chain().UpdatePort()
                              : devices.serials.value(selection) == serial);
        if (!underUpdate) {
            // What answers instead (on the port under update, or a module
            // that was not there when the update started) is named when the
            // wait is over.
            int at = devices.ports.indexOf(mSession->Chain().UpdatePort());
            for (int i = 0; at < 0 && i < devices.ports.size(); ++i)
                if (!mSerialsAtUpdateStart.contains(devices.serials.value(i)))
                    at = i;
            if (at >= 0)
                mSession->Chain().NoteOtherModule(devices.ports[at], devices.serials.value(at),
                                                  devices.recovery.value(at).kind == RecoveryNeed::Kind::NoApplication);
            return;
        }
    }
    ConnectSelected(selection);
}

void DeviceListLocator::StartHotPlugWatcher()
{
    mDiscovery->StartHotPlugWatcher(mSession->AppIF().SerialLink().Pattern());
}

void DeviceListLocator::WatchUnavailablePorts()
{
    mDiscovery->WatchUnavailablePorts();
}

void DeviceListLocator::OnDeviceArrival()
{
    if (mSession->ArrivalMayLocate())
        StartDiscovery();
}

void DeviceListLocator::OnDeviceRemoval()
{
    if (mSession->RemovalMayLocate())
        StartDiscovery();
}

void DeviceListLocator::RecordDiscovery()
{
    Timeline& timeline = mSession->SessionTimeline();
    QStringList found;
    for (int i = 0; i < Devices().entries.size(); ++i)
        found << QStringLiteral("%1 serial %2").arg(Devices().entries[i], Devices().serials.value(i));
    timeline.Add(Timeline::KindDiscovery(), found.isEmpty() ? QStringLiteral("no module found")
                                                            : found.join(QStringLiteral("; ")));
    for (const PortOpenFailure& f : PortFailures())
        timeline.Add(Timeline::KindPortFailure(),
                     QStringLiteral("port %1 (%2): %3").arg(f.port).arg(f.path, PortFailureReason(f.error)));
}
