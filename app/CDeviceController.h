#pragma once

#include "catalog/CAssemblyCatalog.h"
#include "link/PortFailure.h"
#include "link/PosixIF.h"
#include "threads/QIntList.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CCmdEngine;
class CConfigBlockIF;
class CModuleTypes;
class DiscoverThread;
class HotPlugWatcher;
class QThread;
class ReconnectThread;
class UpdateStageThread;

// The modules found by the last discovery pass, as the device list shows them.
struct DeviceList
{
    QStringList entries;  // "Port:N (name)"
    QIntList ports;       // port number of each entry
    QStringList serials;  // serial number of each entry (the port number when unreadable)
    int currentIndex = -1;
    bool enabled = true;
};

// Owns everything that talks to the connected module: the services with the
// serial link, the module type catalog, the command engine, the model's
// configuration block, the release catalog, discovery, hot-plug and the
// firmware update chain. The main window and the command-line tool drive it;
// it draws nothing. Lives on the thread that owns the event loop; worker
// threads reach it through the documented flags and queued calls.
class CDeviceController : public QObject
{
    Q_OBJECT

public:
    static constexpr int kStatusInterface = 1;
    static constexpr int kStatusDevice = 0;
    static constexpr int kStatusRegisterCount = 64;
    static constexpr int kNoPage = 4;

    // portPattern and baseDir: empty for the defaults (the port pattern in
    // force, the current directory).
    explicit CDeviceController(const QString& portPattern = QString(), const QString& baseDir = QString(),
                               QObject* parent = nullptr);
    // Waits for a running discovery pass or update stage before going away.
    ~CDeviceController() override;

    // --- Connection -------------------------------------------------------
    void CloseModuleLink();
    // Opens the port and identifies the module; returns the status line text.
    QString ConnectToPort(int port);
    int LastConnectResult() const { return mLastConnectResult; }
    bool IsConnected() const;
    // Device list selection by the user: ignored while an update runs.
    void MainWindowDeviceSelect(int index);
    void SelectDevice(int index);
    const DeviceList& Devices() const { return mDevices; }
    // The ports the last finished discovery pass could not open, with the reason.
    PortOpenFailures PortFailures() const;

    // --- Discovery and hot-plug ---------------------------------------------
    // Safe to call from any thread; runs on the controller's thread.
    Q_INVOKABLE void StartDiscovery();
    bool IsDiscovering() const;
    int PendingDiscoveries() const { return mPendingDiscoveries; }
    // Watches the port pattern's directory for device nodes coming and going.
    void StartHotPlugWatcher();
    void OnDeviceArrival();
    void OnDeviceRemoval();
    // The reconnect stage has rebooted the module and closed the link: from
    // now on an arrival may start discovery (one seen meanwhile does so now).
    void ReleaseLinkForReconnect();

    // --- Module type and release ----------------------------------------------
    void OnModuleTypeKnown();
    void SelectModuleRelease();
    // Selects the newest suitable release of another module type, for a module
    // that is about to be given that type (a fresh program knows no releases
    // for a module without type).
    void SelectReleaseOfType(int type);

    // --- Update tab -----------------------------------------------------------
    struct UpdateTexts
    {
        QString installed;
        QString desired;
    };
    // Texts of the two version fields. Posts the manufacturing prompt in run modes 2 and 3.
    UpdateTexts FillUpdateTab();
    // "Version: %1  Sn: %2" or "Unknown Device".
    QString DeviceHeader() const;
    int CountPendingUpdates(int* count);
    // Minutes an update of the module's type may take.
    int UpdateMinutes() const;

    // Answers the confirmation question of an update; true to go ahead.
    using ConfirmFn = std::function<bool(const QString& question)>;
    // Starts the update chain (or refuses, setting mUpdateFailed). The texts are
    // those of the two version fields.
    void StartFirmwareUpdate(const QString& installedText, const QString& desiredText, const ConfirmFn& confirm);
    // The progress bar value for a tick of the update timer: never below current.
    int UpdateTimerTarget(int currentValue, int maximum);

    // --- Identity (Info tab Set actions); each returns the message to show, empty on success.
    QString InfoSetModuleName(const QString& text);
    QString InfoSetAssemblyId(const QString& text);
    QString InfoSetSerialId(const QString& text);
    QString InfoSetModuleTypeId(const QString& text);
    // The type ID a type text stands for: model names, else a decimal number
    // (text that is not a number counts as 0).
    static int ModuleTypeIdFromText(const QString& text);

    // --- Status registers -------------------------------------------------------
    int StatusRegisterCount() const;
    int ReadStatusRegisters(int count);
    const std::array<unsigned char, kStatusRegisterCount>& StatusRegisters() const { return mStatusRegisters; }
    static constexpr int kInvalidRegisterInput = 1;
    // Developer register write from hexadecimal texts, address 0..3F.
    int PokeRegister(const QString& addressText, const QString& valueText);

    // --- Accessors ----------------------------------------------------------------
    PosixIF& AppIF() { return *mAppIF; }
    CCmdEngine& Engine() { return *mEngine; }
    CModuleTypes& ModuleTypes() { return *mModuleTypes; }
    CConfigBlockIF* ConfigBlock() const { return mConfigBlock.get(); }
    const CAssemblyCatalog& ReleaseCatalog() const { return mReleaseCatalog; }
    const CAssemblyInfo* CurrentRelease() const { return mCurrentRelease; }
    QString BaseDirectory() { return mAppIF->GetBaseDirectory(); }
    QString LastStatusMessage() const;
    QString LastConnectedSerialNumber() const;
    // Discovery prefers the module with this serial number (as after a restart).
    void SetLastConnectedSerialNumber(const QString& serial);
    QString UpdateSerialNumber() const;
    // A copy of the release selected for the module (empty when there is none).
    CAssemblyInfo UpdateRelease() const;
    QString FinalUpdateMessage() const;
    bool LastUpdateSucceeded() const { return mLastUpdateSucceeded; }
    void SetFinalUpdateMessage(const QString& message, bool succeeded);
    // Shortens the reconnect wait (tests).
    void SetReconnectWait(int checks, int intervalMs);

    // --- Update state shared with the stage threads -------------------------------
    std::atomic<bool> mUpdateInProgress{false};
    std::atomic<bool> mUpdateFailed{false};
    std::atomic<bool> mForceUpdate{false};
    std::atomic<bool> mReconnectRequired{false};
    std::atomic<bool> mReconnectInProgress{false};
    std::atomic<int> mLastUpdateError{0};
    std::atomic<int> mUpdateItemCount{0};
    std::atomic<int> mManufacturingStep{0};
    std::atomic<int> mIdentifiedModuleType{0};
    std::atomic<int> mProgressMode{0};
    int mProgressTarget = 0;

public slots:
    void PostDeviceAddedList(QStringList deviceNameList, QIntList deviceIndexList, QStringList serialIDList);
    void DiscoverModuleComplete();
    void PostThreadDone();
    void ResetUpdateProgress(int progressMode);
    void ShowStatusMessage(QString message);

signals:
    void PostAppStatusMessage(QString message);
    void PostUpdateProgressMessage(QString message, int value);
    // The progress bar starts a new phase at 0.
    void ProgressReset(int progressMode);
    void StopUpdateTimer();
    void StartStatusTimer();
    void DeviceListChanged();
    // SelectDevice finished: the owner refreshes the page (index -1: no device).
    void DeviceSelected(int index);
    void ModuleIdentified();
    void UpdateStarted();
    // The chain ran to its end and the device list is enabled again.
    void UpdateChainFinished(bool succeeded, QString message);
    void DiscoveryFinished();

private:
    void OnModuleIdentified();
    void DoOnModuleTypeKnown();
    void DetachConfigBlock();
    void ShowStatus(const QString& text);
    void WireStage(UpdateStageThread* thread);
    void WaitForWorkers();

    std::unique_ptr<PosixIF> mAppIF;
    std::unique_ptr<CModuleTypes> mModuleTypes;
    std::unique_ptr<CCmdEngine> mEngine;
    std::unique_ptr<CConfigBlockIF> mConfigBlock;
    CAssemblyCatalog mReleaseCatalog;
    const CAssemblyInfo* mCurrentRelease = nullptr;
    int mLastConnectResult = 0;
    DeviceList mDevices;
    std::array<unsigned char, kStatusRegisterCount> mStatusRegisters{};

    mutable QMutex mStatusMutex;
    QString mStatusText;
    mutable QMutex mSharedMutex; // guards the strings and the release the stage threads read
    QString mLastConnectedSerialNumber;
    QString mUpdateSerialNumber;
    QString mFinalUpdateMessage;
    std::atomic<bool> mLastUpdateSucceeded{false};

    DiscoverThread* mDiscoverThread = nullptr;
    std::atomic<int> mPendingDiscoveries{0};
    std::mutex mReconnectMutex; // orders the reconnect stage's release of the link and arrivals
    bool mReconnectLinkReleased = false;
    bool mArrivalBeforeRelease = false;
    HotPlugWatcher* mHotPlugWatcher = nullptr;

    UpdateStageThread* mUpdateCNCAppThread = nullptr;
    ReconnectThread* mReconnectThread = nullptr;
    UpdateStageThread* mSetConfigHeaderThread = nullptr;
    UpdateStageThread* mUpdateFPGAThread = nullptr;
    UpdateStageThread* mUpdateCleanupThread = nullptr;
    std::vector<QThread*> mUpdateThreadQueue;
    int mUpdateThreadIndex = 0;
    bool mShuttingDown = false;
};
