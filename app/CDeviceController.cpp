/*
 * Ties one module session to the discovery that finds its module, and forwards the session's
 * signals under this class's own. A pass runs over the session's link. Its device list comes in
 * through PostDeviceAddedList, which picks an entry and connects it, and its end through
 * DiscoverModuleComplete, which reports and may start a further pass. The session calls back
 * through the ModuleLocator overrides to ask whether a search is on and to hold discovery off
 * during an update. Hot-plug events, freed ports and user selections all lead to StartDiscovery,
 * which moves itself to the owner's thread.
 */
#include "app/CDeviceController.h"

#include "app/UnavailablePorts.h"
#include "engine/AppServices.h"
#include "link/Log.h"

#include <QCoreApplication>
#include <QThread>

CDeviceController::CDeviceController(const QString& portPattern, const QString& baseDir, QObject* parent)
    : QObject(parent)
    , mSession(std::make_unique<ModuleSession>(portPattern, baseDir))
{
    ModuleSession* s = mSession.get();
    // Set before the discovery exists, which is why Locating and LinkUseReason test mDiscovery for
    // null.
    s->SetLocator(this);
    connect(s, &ModuleSession::PostAppStatusMessage, this, &CDeviceController::PostAppStatusMessage);
    connect(s, &ModuleSession::PostUpdateProgressMessage, this, &CDeviceController::PostUpdateProgressMessage);
    connect(s, &ModuleSession::ProgressReset, this, &CDeviceController::ProgressReset);
    connect(s, &ModuleSession::StopUpdateTimer, this, &CDeviceController::StopUpdateTimer);
    connect(s, &ModuleSession::StartStatusTimer, this, &CDeviceController::StartStatusTimer);
    connect(s, &ModuleSession::ConfigBlockReplaced, this, &CDeviceController::ConfigBlockReplaced);
    connect(s, &ModuleSession::StatusRegistersRead, this, &CDeviceController::StatusRegistersRead);
    connect(s, &ModuleSession::StatusReadFinished, this, &CDeviceController::StatusReadFinished);
    connect(s, &ModuleSession::ModuleAnsweringChanged, this, &CDeviceController::ModuleAnsweringChanged);
    connect(s, &ModuleSession::ModuleIdentified, this, &CDeviceController::ModuleIdentified);
    connect(s, &ModuleSession::UpdateStarted, this, &CDeviceController::UpdateStarted);
    connect(s, &ModuleSession::UpdateChainFinished, this, &CDeviceController::UpdateChainFinished);

    // Hot-plug events reach this class through the link's services, as the
    // module's own device notifications would.
    s->AppIF().SetDeviceArrivalHandler([this](const QString&) { OnDeviceArrival(); });
    s->AppIF().SetDeviceRemovalHandler([this](const QString&) { OnDeviceRemoval(); });

    mDiscovery = new ModuleDiscovery(&s->Engine(), this);
    connect(mDiscovery, &ModuleDiscovery::StatusMessage, this, &CDeviceController::ShowStatusMessage);
    connect(mDiscovery, &ModuleDiscovery::DevicesFound, this, &CDeviceController::PostDeviceAddedList);
    connect(mDiscovery, &ModuleDiscovery::PassFinished, this, &CDeviceController::DiscoverModuleComplete);
    // The path goes to the link's services, not straight to OnDeviceArrival; the handlers set
    // above ignore it, since a pass looks at the ports anew anyway.
    connect(mDiscovery, &ModuleDiscovery::DeviceArrived, this,
            [this](const QString& path) { mSession->AppIF().NotifyDeviceArrival(path); });
    connect(mDiscovery, &ModuleDiscovery::DeviceRemoved, this,
            [this](const QString& path) { mSession->AppIF().NotifyDeviceRemoval(path); });
    connect(mDiscovery, &ModuleDiscovery::UnavailablePortsFreed, this, [this] {
        // StartDiscovery would also ask for another pass while one runs, but it puts a "cannot
        // discover" text on the status line, which is out of place when no user asked.
        if (mDiscovery->IsRunning())
            mDiscovery->RequestAnotherPass();
        else
            StartDiscovery();
    });
    // Stamped when it happens, beside the session's own events.
    connect(this, &CDeviceController::DiscoveryFinished, this, [this] { RecordDiscovery(); }, Qt::DirectConnection);
}

CDeviceController::~CDeviceController()
{
    // The pass probes over the session's link: it ends before the session goes.
    mSession->BeginShutdown();
    mDiscovery->Wait();
    // Deleted by hand although it is a child of this object: QObject would delete its children
    // only after the members are gone, and the discovery was given a pointer to the session's
    // engine.
    delete mDiscovery;
    // From here on Locating answers false and LinkUseReason an empty text, should the session ask
    // while it is torn down.
    mDiscovery = nullptr;
    mSession.reset();
}

// ---------------------------------------------------------------------------
// ModuleLocator

bool CDeviceController::Locating() const
{
    // A requested pass counts as well as a running one, so the gap between two passes does not
    // look like the end of the search.
    return mDiscovery && (mDiscovery->IsRunning() || mDiscovery->PendingRequests() > 0);
}

QString CDeviceController::LinkUseReason() const
{
    // Unlike Locating, this ignores pending requests: only a running pass uses the link. An empty
    // text means no objection.
    return mDiscovery && mDiscovery->IsRunning() ? tr("Looking for devices - please wait.") : QString();
}

void CDeviceController::UpdateRunning(bool running)
{
    mDiscovery->SetEnabled(!running);
    emit DeviceListChanged();
}

// ---------------------------------------------------------------------------
// Device list and discovery

void CDeviceController::MainWindowDeviceSelect(int index)
{
    // Comes before the busy check, so the search for an updated module ends even when the
    // selection itself is then refused.
    StopSeekingUpdatedModule();
    // A port another program took since the last pass: a pass shows it as
    // busy, with its holder.
    if (SelectDevice(index) && !IsConnected() &&
        PortFailureKindOf(mSession->AppIF().SerialLink().LastOpenError()) == PortFailureKind::Busy)
        StartDiscovery();
}

bool CDeviceController::SelectDevice(int index)
{
    if (mSession->RefuseWhileBusy())
        return false;
    ConnectSelected(index);
    return true;
}

// Connects without asking whether the link is busy; SelectDevice checks that for the user, while a
// pass delivering its own result must not be refused.
void CDeviceController::ConnectSelected(int index)
{
    const DeviceList& devices = mDiscovery->Devices();
    // An index outside the list becomes port -1, for no device. With two ports, 0 and 1 pick an
    // entry, while -1 and 2 both give -1. DeviceSelected still carries the index as it was passed.
    mSession->ConnectFoundModule(index >= 0 && index < devices.ports.size() ? devices.ports[index] : -1);
    emit DeviceSelected(index);
}

void CDeviceController::StartDiscovery()
{
    if (QThread::currentThread() != thread()) {
        // The call is repeated by name from the owner's event loop, so the method must stay
        // invokable and keep its name. The caller returns before the pass has started.
        QMetaObject::invokeMethod(this, "StartDiscovery", Qt::QueuedConnection);
        return;
    }
    if (!mDiscovery || mSession->ShuttingDown())
        return;
    if (mDiscovery->IsRunning()) {
        ShowStatusMessage(tr("Cannot discover while currently connected!"));
        // The request is kept, not dropped: DiscoverModuleComplete takes it when the running pass
        // ends and starts the next one.
        mDiscovery->RequestAnotherPass();
        return;
    }
    // A module under update, or looked for after one, may not answer yet.
    mDiscovery->SetRememberNonModules(!mSession->UpdateInProgress() && !mSession->SeekingUpdatedModule());
    // The session decides when the link is free for the pass and is handed the start as a
    // callback. DiscoveryStarted is emitted only if it accepts.
    if (mSession->HandLinkToPass([this] { mDiscovery->Start(); }))
        emit DiscoveryStarted();
}

void CDeviceController::DiscoverModuleComplete()
{
    // A module another Calyx process updates was left: say so when the pass
    // connected to nothing else.
    const ClaimedPorts claimed = mDiscovery->PortsUnderOtherUpdate();
    if (!claimed.isEmpty() && !IsConnected())
        ShowStatusMessage(UnavailablePorts::UnderUpdateText(claimed.first().serial, claimed.first().pid));
    // The text waits while further passes are requested, so that a later pass does not overwrite
    // it. With one request pending it stays stored and appears after the pass that leaves none.
    if (mDiscovery->PendingRequests() == 0 && !mStatusAfterDiscovery.isEmpty()) {
        ShowStatusMessage(mStatusAfterDiscovery);
        mStatusAfterDiscovery.clear();
    }
    const bool another = mDiscovery->TakePendingRequest();
    if (another)
        StartDiscovery();
    // The session learns of the failed ports and also whether another pass follows, so it can tell
    // an interim end from the last one.
    mSession->LocatePassEnded(mDiscovery->PortFailures(), another);
    emit DiscoveryFinished();
}

void CDeviceController::PostDeviceAddedList(QStringList deviceNameList, PortList portList,
                                            QStringList serialIDList)
{
    // The list has to be taken over before ConnectSelected runs, because the returned selection is
    // an index into the discovery's own list. The preferred serial number steers the choice.
    const int selection =
        mDiscovery->TakeDeviceList(deviceNameList, portList, serialIDList, mSession->PreferredSerial());
    emit DeviceListChanged();
    // The pass's own result: connects also during an update (the reconnect).
    ConnectSelected(selection);
}

void CDeviceController::StartHotPlugWatcher()
{
    mDiscovery->StartHotPlugWatcher(mSession->AppIF().SerialLink().Pattern());
}

void CDeviceController::WatchUnavailablePorts()
{
    mDiscovery->WatchUnavailablePorts();
}

void CDeviceController::OnDeviceArrival()
{
    if (mSession->ArrivalMayLocate())
        StartDiscovery();
}

void CDeviceController::OnDeviceRemoval()
{
    if (mSession->RemovalMayLocate())
        StartDiscovery();
}

void CDeviceController::RecordDiscovery()
{
    Timeline& timeline = mSession->SessionTimeline();
    QStringList found;
    // The lists are walked by entry; value(i) yields an empty serial number where the serial list
    // is shorter, instead of reading past its end.
    for (int i = 0; i < Devices().entries.size(); ++i)
        found << QStringLiteral("%1 serial %2").arg(Devices().entries[i], Devices().serials.value(i));
    timeline.Add(Timeline::KindDiscovery(), found.isEmpty() ? QStringLiteral("no module found")
                                                            : found.join(QStringLiteral("; ")));
    // Each port that would not open gets its own timeline entry, for instance "port 3 (path):
    // reason". Path and reason are filled in by one arg call, so a percent sign in the path is not
    // taken for a placeholder.
    for (const PortOpenFailure& f : PortFailures())
        timeline.Add(Timeline::KindPortFailure(),
                     QStringLiteral("port %1 (%2): %3").arg(f.port).arg(f.path, PortFailureReason(f.error)));
}
