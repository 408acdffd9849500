#pragma once

#include "app/ModuleDiscovery.h"
#include "app/ModuleLocator.h"
#include "app/ModuleSession.h"

#include <QObject>
#include <QString>

#include <memory>

// What the main window and the command-line tool drive: one module's session
// (ModuleSession: the link, the engine, settings, identity, registers and the
// update chain) and the discovery that finds it (ModuleDiscovery: the pass,
// the device list with the selection rule, hot-plug). A discovery pass probes
// the ports over the session's link, so the link is busy while one runs. The
// calls below keep the names the window and the CLI use; most are the
// session's own. Lives on the thread that owns the event loop.
class CDeviceController : public QObject, private ModuleLocator
{
    Q_OBJECT

public:
    static constexpr int kStatusInterface = ModuleSession::kStatusInterface;
    static constexpr int kStatusDevice = ModuleSession::kStatusDevice;
    static constexpr int kStatusRegisterCount = ModuleSession::kStatusRegisterCount;
    static constexpr int kNoPage = ModuleSession::kNoPage;
    static constexpr int kProgressIdle = ModuleSession::kProgressIdle;
    static constexpr int kProgressEngine = ModuleSession::kProgressEngine;
    static constexpr int kInvalidRegisterInput = ModuleSession::kInvalidRegisterInput;
    static constexpr int kStatusReadTimeoutMs = ModuleSession::kStatusReadTimeoutMs;
    static constexpr int kNotAnsweringRetryMs = ModuleSession::kNotAnsweringRetryMs;
    static constexpr int kSeekAfterFailedUpdateMs = ModuleSession::kSeekAfterFailedUpdateMs;
    static constexpr int kBusyPortRetryMs = ModuleSession::kBusyPortRetryMs;
    using UpdateTexts = ModuleSession::UpdateTexts;
    using SettingsResult = ModuleSession::SettingsResult;
    using ConfirmFn = ModuleSession::ConfirmFn;

    // portPattern and baseDir: empty for the defaults (the port pattern in
    // force, the current directory).
    explicit CDeviceController(const QString& portPattern = QString(), const QString& baseDir = QString(),
                               QObject* parent = nullptr);
    // Cancels a running update and waits for a running discovery pass, status
    // read or update stage before going away, without serving the owner's events.
    ~CDeviceController() override;

    // The module's session (everything but finding it).
    ModuleSession& Session() { return *mSession; }
    const ModuleSession& Session() const { return *mSession; }

    // --- Device list and discovery (this class) -----------------------------------
    // Device list selection by the user: refused while the link is busy; a
    // failed update's module is no longer looked for.
    void MainWindowDeviceSelect(int index);
    // Refused (false, with a status message) while the link is busy.
    bool SelectDevice(int index);
    const DeviceList& Devices() const { return mDiscovery->Devices(); }
    // The ports the last finished discovery pass could not open, with the reason.
    PortOpenFailures PortFailures() const { return mDiscovery->PortFailures(); }
    // The modules the last finished discovery pass left because another
    // Calyx process updates them.
    ClaimedPorts PortsUnderOtherUpdate() const { return mDiscovery->PortsUnderOtherUpdate(); }
    // Safe to call from any thread; runs on the controller's thread.
    Q_INVOKABLE void StartDiscovery();
    bool IsDiscovering() const { return mDiscovery->IsRunning(); }
    // Shows message on the status line once the next discovery pass has
    // ended (after the texts of the pass and of its connection).
    void ShowAfterNextDiscovery(const QString& message) { mStatusAfterDiscovery = message; }
    int PendingDiscoveries() const { return mDiscovery->PendingRequests(); }
    // Watches the port pattern's directory for device nodes coming and going.
    void StartHotPlugWatcher();
    // For a device list that shows busy ports and modules under another
    // process's update: a pass looks again as soon as one of them has ended
    // (the holder closed the port, the claim ended), and a pass that finds
    // only those says so.
    void WatchUnavailablePorts();
    // Discovery's care for other devices (see ModuleDiscovery): the ports it
    // leaves alone, the next pass probing every port again (Refresh), and
    // the ports busy at their arrival that it waits for.
    const PortExclusion& PortsExcluded() const { return mDiscovery->Exclusion(); }
    void SetPortsExcluded(const PortExclusion& exclusion) { mDiscovery->SetExclusion(exclusion); }
    void ForgetNonModulePorts() { mDiscovery->ForgetNonModulePorts(); }
    int NonModulePortCount() const { return mDiscovery->NonModulePortCount(); }
    QStringList PortsAwaited() const { return mDiscovery->PortsAwaited(); }
    void SetArrivalBusyWindow(int ms) { mDiscovery->SetArrivalBusyWindow(ms); }
    void OnDeviceArrival();
    void OnDeviceRemoval();

    // --- The session's calls ------------------------------------------------------
    void CloseModuleLink() { mSession->CloseModuleLink(); }
    QString ConnectToPort(int port) { return mSession->ConnectToPort(port); }
    int LastConnectResult() const { return mSession->LastConnectResult(); }
    bool IsConnected() const { return mSession->IsConnected(); }
    bool LinkBusy(QString* reason = nullptr) const { return mSession->LinkBusy(reason); }

    void OnModuleTypeKnown() { mSession->OnModuleTypeKnown(); }
    void SelectModuleRelease() { mSession->SelectModuleRelease(); }
    void SelectReleaseOfType(int type) { mSession->SelectReleaseOfType(type); }

    UpdateTexts ReleaseTexts() const { return mSession->ReleaseTexts(); }
    void PostManufacturingPrompt() { mSession->PostManufacturingPrompt(); }
    UpdateTexts FillUpdateTab() { return mSession->FillUpdateTab(); }
    QString DeviceHeader() const { return mSession->DeviceHeader(); }
    int CountPendingUpdates(int* count) { return mSession->CountPendingUpdates(count); }
    int UpdateMinutes() const { return mSession->UpdateMinutes(); }
    void StartFirmwareUpdate(const QString& installedText, const QString& desiredText, const ConfirmFn& confirm)
    {
        mSession->StartFirmwareUpdate(installedText, desiredText, confirm);
    }
    int UpdateTimerTarget(int currentValue, int maximum) { return mSession->UpdateTimerTarget(currentValue, maximum); }

    QString InfoSetModuleName(const QString& text) { return mSession->InfoSetModuleName(text); }
    QString InfoSetAssemblyId(const QString& text) { return mSession->InfoSetAssemblyId(text); }
    QString InfoSetSerialId(const QString& text) { return mSession->InfoSetSerialId(text); }
    QString InfoSetModuleTypeId(const QString& text) { return mSession->InfoSetModuleTypeId(text); }
    static int ModuleTypeIdFromText(const QString& text) { return ModuleSession::ModuleTypeIdFromText(text); }

    int StatusRegisterCount() const { return mSession->StatusRegisterCount(); }
    static int StatusRegisterCountOfPage(int pageType) { return ModuleSession::StatusRegisterCountOfPage(pageType); }
    int ReadStatusRegisters(int count) { return mSession->ReadStatusRegisters(count); }
    bool StatusTick(int pageType) { return mSession->StatusTick(pageType); }
    const std::array<unsigned char, kStatusRegisterCount>& StatusRegisters() const { return mSession->StatusRegisters(); }
    int PokeRegister(const QString& addressText, const QString& valueText)
    {
        return mSession->PokeRegister(addressText, valueText);
    }
    QString PokeRegisterProblem(const QString& addressText, const QString& valueText) const
    {
        return mSession->PokeRegisterProblem(addressText, valueText);
    }

    bool StartStatusRead(int pageType) { return mSession->StartStatusRead(pageType); }
    bool StatusReadPending() const { return mSession->StatusReadPending(); }
    const ModuleAnswerState& AnswerState() const { return mSession->AnswerState(); }
    QString NotAnsweringRefusal() const { return mSession->NotAnsweringRefusal(); }
    void StopSeekingUpdatedModule() { mSession->StopSeekingUpdatedModule(); }
    bool SeekingUpdatedModule() const { return mSession->SeekingUpdatedModule(); }

    int RefreshConfiguration() { return mSession->RefreshConfiguration(); }
    bool SettingsReadable() const { return mSession->SettingsReadable(); }
    QString SettingsUnreadableCause() const { return mSession->SettingsUnreadableCause(); }
    SettingsResult WriteSetting(const QString& key, int value) { return mSession->WriteSetting(key, value); }
    QString SaveRefusal() const { return mSession->SaveRefusal(); }
    SettingsResult SaveSettingsFile(const QString& path) { return mSession->SaveSettingsFile(path); }
    SettingsResult OpenSettingsFile(const QString& path) { return mSession->OpenSettingsFile(path); }
    SettingsResult RevertSettings() { return mSession->RevertSettings(); }

    AppServices& AppIF() { return mSession->AppIF(); }
    CCmdEngine& Engine() { return mSession->Engine(); }
    CModuleTypes& ModuleTypes() { return mSession->ModuleTypes(); }
    CConfigBlockIF* ConfigBlock() const { return mSession->ConfigBlock(); }
    const CAssemblyCatalog& ReleaseCatalog() const { return mSession->ReleaseCatalog(); }
    const CAssemblyInfo* CurrentRelease() const { return mSession->CurrentRelease(); }
    QString BaseDirectory() const { return mSession->BaseDirectory(); }
    QString LastStatusMessage() const { return mSession->LastStatusMessage(); }
    QString LastConnectedSerialNumber() const { return mSession->LastConnectedSerialNumber(); }
    // Discovery prefers the module with this serial number (as after a restart).
    void SetLastConnectedSerialNumber(const QString& serial) { mSession->SetLastConnectedSerialNumber(serial); }
    QString UpdateSerialNumber() const { return mSession->UpdateSerialNumber(); }
    QString FinalUpdateMessage() const { return mSession->FinalUpdateMessage(); }
    bool LastUpdateSucceeded() const { return mSession->LastUpdateSucceeded(); }
    Timeline& SessionTimeline() { return mSession->SessionTimeline(); }
    const Timeline& SessionTimeline() const { return mSession->SessionTimeline(); }
    void SetReconnectWait(int checks, int intervalMs) { mSession->SetReconnectWait(checks, intervalMs); }
    void CancelUpdate() { mSession->CancelUpdate(); }
    QString BusyUpdatePort() const { return mSession->BusyUpdatePort(); }
    bool UpdateInProgress() const { return mSession->UpdateInProgress(); }
    bool UpdateFailed() const { return mSession->UpdateFailed(); }
    int LastUpdateError() const { return mSession->LastUpdateError(); }
    const UpdateState& UpdateChainState() const { return mSession->UpdateChainState(); }
    UpdateState& UpdateChainStateForTest() { return mSession->UpdateChainStateForTest(); }

public slots:
    void PostDeviceAddedList(QStringList deviceNameList, PortList portList, QStringList serialIDList);
    void DiscoverModuleComplete();
    void ResetUpdateProgress(int progressMode) { mSession->ResetUpdateProgress(progressMode); }
    void ShowStatusMessage(QString message) { mSession->ShowStatusMessage(message); }

signals:
    // The session's (see ModuleSession).
    void PostAppStatusMessage(QString message);
    void PostUpdateProgressMessage(QString message, int value);
    void ProgressReset(int progressMode);
    void StopUpdateTimer();
    void StartStatusTimer();
    void ConfigBlockReplaced();
    void StatusRegistersRead();
    void StatusReadFinished(bool registersRead);
    void ModuleAnsweringChanged(bool answering);
    void ModuleIdentified();
    void UpdateStarted();
    // The chain ran to its end and the device list is enabled again.
    void UpdateChainFinished(bool succeeded, QString message);

    // This class's.
    void DeviceListChanged();
    // A discovery pass has started (the link is closed until it ends).
    void DiscoveryStarted();
    // SelectDevice finished: the owner refreshes the page (index -1: no device).
    void DeviceSelected(int index);
    void DiscoveryFinished();

private:
    // ModuleLocator, for the session.
    void LocateModule() override { StartDiscovery(); }
    bool Locating() const override;
    QString LinkUseReason() const override;
    void UpdateRunning(bool running) override;
    bool PortHeldHere(int) const override { return false; }

    void ConnectSelected(int index);
    void RecordDiscovery();

    std::unique_ptr<ModuleSession> mSession;
    ModuleDiscovery* mDiscovery = nullptr; // the pass and the device list; a child of this
    QString mStatusAfterDiscovery; // owner's thread only
};
