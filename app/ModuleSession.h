#pragma once

#include "app/ModuleAnswerState.h"
#include "app/ModuleLocator.h"
#include "app/RecoveryRecord.h"
#include "catalog/CAssemblyCatalog.h"
#include "engine/AppServices.h"
#include "engine/IdentityText.h"
#include "engine/ParamBlockMap.h"
#include "link/PortFailure.h"
#include "link/Timeline.h"
#include "link/UpdateClaim.h"
#include "threads/ReconnectHandshake.h"
#include "threads/UpdateChainHost.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CCmdEngine;
class CConfigBlockIF;
class CModuleTypes;
class QThread;
class ReconnectThread;
class StatusReadThread;
class UpdateStageThread;


// One module and everything that talks to it: the serial link with its
// services, the module type catalog, the command engine and the module
// description, connection and identification, who may use the link now, the
// model's configuration block and its operations, the release catalog, the
// identity and register operations, whether the module answers, and the
// firmware update chain (its UpdateState, the stages, the reconnect
// hand-over). Finding the module is its ModuleLocator's job: the device list
// of DeviceListLocator, or a fleet's discovery. Lives on the thread that owns
// the event loop; the update stages reach it through UpdateChainHost, other
// workers through queued calls.
class ModuleSession : public QObject, public UpdateChainHost
{
    Q_OBJECT

public:
    static constexpr int kStatusInterface = 1;
    static constexpr int kStatusDevice = 0;
    static constexpr int kStatusRegisterCount = 64;
    static constexpr int kNoPage = 4;

    // What the update progress bar follows.
    enum ProgressMode : int {
        kProgressIdle = kUpdateProgressIdle,
        kProgressEngine = kUpdateProgressEngine, // the engine's progress fraction of the running transfer
    };

    // portPattern and baseDir: empty for the defaults (the port pattern in
    // force, the current directory).
    explicit ModuleSession(const QString& portPattern = QString(), const QString& baseDir = QString(),
                           QObject* parent = nullptr);
    // Cancels a running update and waits for a running status read or update
    // stage before going away, without serving the owner's events.
    ~ModuleSession() override;

    // Who finds the module for this session; set once, before the session is
    // used (without one, nothing looks for the module again).
    void SetLocator(ModuleLocator* locator);

    // --- Connection -------------------------------------------------------
    void CloseModuleLink() override;
    // Opens the port and identifies the module; returns the status line text
    // (the refusal's text while the link is busy).
    QString ConnectToPort(int port);
    // The locator found a module for this session on port (its pass has
    // ended and no longer uses the link): connects to it, also during the
    // update's reconnect wait; port -1 closes the link.
    QString ConnectFoundModule(int port);
    // A locator with a link of its own found this session's module on port:
    // connects to it unless an update stage owns the link (false then,
    // nothing done; in the reconnect wait it may, once the stage has
    // released the link). Decided under the reconnect stage's lock, so that
    // the stage does not take the link back meanwhile.
    bool ConnectReturningModule(int port);
    int LastConnectResult() const { return mLastConnectResult; }
    bool IsConnected() const;
    // The port the link has open (-1 when closed).
    int ConnectedPort() const;

    // --- Link ownership -------------------------------------------------------
    // True while an update stage or a discovery pass (one that probes over
    // this link, as the locator says) owns the serial link; reason then gets
    // the text to show. Every operation of this class that uses the link from
    // the owner's thread refuses while it is busy, posting the reason through
    // PostAppStatusMessage.
    bool LinkBusy(QString* reason = nullptr) const;
    // Takes the link back from a status read in the background (it is
    // interrupted and its result dropped), then refuses with the reason,
    // posted on the status line, while the link is busy. Owner's thread.
    bool RefuseWhileBusy();

    // --- Finding the module again (ModuleSessionReconnect.cpp) ----------------
    // Asks the locator for a pass; any thread.
    void StartDiscovery() override;
    // The serial number a pass is to come back to: the module under update
    // during an update, else the module connected last.
    QString PreferredSerial() const;
    // Lets a pass have the link: runs startPass with the link closed, unless
    // an update stage other than the reconnect wait owns it (false then; the
    // chain's clean-up asks for a pass at its end). Decided under the lock
    // the reconnect stage takes the link back with, so that no pass starts
    // between its decision and its release.
    bool HandLinkToPass(const std::function<void()>& startPass);
    // A device node arrived or went: true when a pass is to look now (never
    // while an update stage uses the link; during the reconnect wait once
    // the stage has released the link, else when it does).
    bool ArrivalMayLocate();
    bool RemovalMayLocate() const;
    // The locator's pass has ended: while the module under update is not
    // back and its port is held by another program (now, or during the
    // pass: failures), looks again shortly; looks for a failed update's
    // module later.
    void LocatePassEnded(const PortOpenFailures& failures, bool anotherPassComing = false);
    // The reconnect stage has rebooted the module and closed the link: from
    // now on an arrival may start discovery (one seen meanwhile does so now).
    void ReleaseLinkForReconnect() override;
    // The owner goes away: a running update is cancelled and every wait on
    // the module gives up at once (the destructor does so too). The owner
    // then waits for what uses the link before it deletes the session.
    void BeginShutdown();
    bool ShuttingDown() const { return mShuttingDown; }

    // --- Module type and release ----------------------------------------------
    void OnModuleTypeKnown();
    void SelectModuleRelease();
    // Selects the newest suitable release of another module type, for a module
    // that is about to be given that type (a fresh program knows no releases
    // for a module without type).
    void SelectReleaseOfType(int type);
    // Makes release (its assembly for the module's board) the one an update
    // installs, instead of the newest; false, keeping the choice, when the
    // catalog has no such release.
    bool SelectRelease(CVersion release);

    // --- Recovery of a module in its safe-boot firmware (ModuleSessionRecovery.cpp)
    // The module runs its safe-boot firmware (its application is missing or
    // was never started), outside the manufacturing run modes or with a
    // recovery record: an update is to bring it back.
    bool NeedsRecovery() const;
    // The module type a module that needs recovery is taken for: its
    // recovery record's, else the one the user named, else the only
    // installed type; 0 when none is known (the user must name it).
    int RecoveryModuleType() const { return mRecoveryType; }
    // The serial number of its recovery record (empty without one).
    QString RecoverySerial() const;
    bool HasRecoveryRecord() const { return mRecoveryRecord.has_value(); }
    // The module type the user names for a module that needs recovery and
    // has no record (0: none named). Takes effect at the next identification.
    void SetRecoveryModel(int type) { mRecoveryModel = type; }
    // The update tab's note for a module that needs recovery: what it lacks
    // and what the Update button does; empty for other modules.
    QString RecoveryNote() const;
    // Posts RecoveryNote() on the update message line, unless a chain runs or
    // has ended on this connection (its final message stays).
    void PostRecoveryNote();

    // --- Update tab -----------------------------------------------------------
    struct UpdateTexts
    {
        QString installed;
        QString desired;
    };
    // Texts of the two version fields; no side effects. While an update
    // stage owns the link: the texts of the update's start.
    UpdateTexts ReleaseTexts() const;
    // Posts the manufacturing prompt of run modes 2 and 3 (may advance the
    // manufacturing step); nothing in other run modes.
    void PostManufacturingPrompt();
    // ReleaseTexts() followed by the manufacturing prompt.
    UpdateTexts FillUpdateTab();
    // "Version: %1  Sn: %2" or "Unknown Device".
    QString DeviceHeader() const;
    int CountPendingUpdates(int* count);
    // Minutes an update of the module's type may take.
    int UpdateMinutes() const;
    // The selected release is older than the one the module reports; note
    // then gets "1.2 -> 1.1 (older than the module's)".
    bool UpdateIsDowngrade(QString* note = nullptr) const;

    // Answers the confirmation question of an update; true to go ahead.
    using ConfirmFn = std::function<bool(const QString& question)>;
    // Starts the update chain (or refuses, marking it failed). The texts are
    // those of the two version fields.
    void StartFirmwareUpdate(const QString& installedText, const QString& desiredText, const ConfirmFn& confirm);
    // The progress bar value for a tick of the update timer: never below current.
    int UpdateTimerTarget(int currentValue, int maximum);

    // --- Identity (Info tab Set actions); each returns the message to show, empty on success.
    QString InfoSetModuleName(const QString& text);
    QString InfoSetAssemblyId(const QString& text);
    QString InfoSetSerialId(const QString& text);
    QString InfoSetModuleTypeId(const QString& text);
    // The type ID a type text stands for (InputChecks::ModuleTypeFromText);
    // 0 for text the type Set action refuses.
    static int ModuleTypeIdFromText(const QString& text);

    // --- Status registers -------------------------------------------------------
    int StatusRegisterCount() const;
    // Number of status registers a page of that type shows (1: 15, 2: 48, 3: 16, else 0).
    static int StatusRegisterCountOfPage(int pageType);
    // Reads registers 0..count-1 into StatusRegisters(); emits StatusRegistersRead
    // on success. Refused with kNotConnected while the link is busy.
    int ReadStatusRegisters(int count);
    // One status timer tick: connected, no discovery pass, no update → reads
    // the status registers of that page type, emits StatusRegistersRead and
    // returns true; otherwise false without touching the link.
    bool StatusTick(int pageType);
    const std::array<unsigned char, kStatusRegisterCount>& StatusRegisters() const { return mStatusRegisters; }
    static constexpr int kInvalidRegisterInput = 1;
    // Developer register write from hexadecimal texts, address 0..3F, value
    // 0..FF; kInvalidRegisterInput for other input or without a module.
    int PokeRegister(const QString& addressText, const QString& valueText);
    // Why PokeRegister would write nothing for that input; empty when it would write.
    QString PokeRegisterProblem(const QString& addressText, const QString& valueText) const;

    // --- Whether the module answers (ModuleSessionAnswering.cpp) ----------------
    // Every reply of a status read in the background is awaited this long at
    // most, so that a silent module is reported within a tick and this.
    static constexpr int kStatusReadTimeoutMs = 1000;
    // Pause before the next read while the module does not answer.
    static constexpr int kNotAnsweringRetryMs = 200;
    // Pause between discovery passes looking for the module of a failed update.
    static constexpr int kSeekAfterFailedUpdateMs = 2000;
    // One status timer tick off this thread: connected, no discovery pass or
    // update, no read pending and a page type with status registers → starts
    // a read of them and returns true; otherwise false without touching the
    // link. The result arrives as StatusReadFinished (registers read) and
    // ModuleAnsweringChanged on this thread.
    bool StartStatusRead(int pageType);
    bool StatusReadPending() const;
    const ModuleAnswerState& AnswerState() const { return mAnswer; }
    // The refusal text of an action on a module that does not answer; empty
    // while it answers.
    QString NotAnsweringRefusal() const { return mAnswer.RefusalText(); }
    // The user acted on the device list: a failed update's module is no
    // longer looked for.
    void StopSeekingUpdatedModule() { mSeekUpdatedModule = false; }
    bool SeekingUpdatedModule() const { return mSeekUpdatedModule; }

    // --- Settings of the connected model (ModuleSessionSettings.cpp) -------
    struct SettingsResult
    {
        bool ok = false;
        QString message; // why it was refused or failed; on success an optional note
    };
    // Reads the configuration word(s) from the module; returns the engine code.
    int RefreshConfiguration();
    // The settings shown are the module's: the last configuration read
    // succeeded and the model's block is attached to the module description.
    bool SettingsReadable() const;
    // Why the settings are not readable, in words for "could not be read (...)":
    // the module stopped answering, refused the read, sent a malformed reply,
    // or the module type description has no place for them.
    QString SettingsUnreadableCause() const;
    // Stores value into the field of the settings file key and writes the
    // whole configuration word. Refused when not connected, when the settings
    // could not be read or while the link is busy.
    SettingsResult WriteSetting(const QString& key, int value);
    // Why Save would write no file: no module, a model without settings,
    // unreadable settings or a busy link; empty when it can save.
    QString SaveRefusal() const;
    // Writes the model's group into path; the old file stays until the new
    // content is complete. Refused (the file untouched) for SaveRefusal().
    SettingsResult SaveSettingsFile(const QString& path);
    // Loads the model's group of path and writes the whole word. Refuses
    // files that are not regular, too large or lack the model's group
    // (DeviceSettingsFile::Read), sending nothing. On success the message
    // names the settings whose values no list offers (empty when none).
    SettingsResult OpenSettingsFile(const QString& path);
    // Factory settings, written to the module.
    SettingsResult RevertSettings();
    // Stores several fields (settings file key, raw value) and writes the
    // whole word once, then reads it back (the Compare dialog's Apply).
    // Refused as WriteSetting; an unknown key refuses all, sending nothing.
    SettingsResult WriteSettings(const QList<QPair<QString, int>>& values, const QString& source);

private:
    bool ConfigBlockAttached() const;
    // Common refusals of the operations that change settings; empty when allowed.
    QString SettingsRefusal(bool needReadable) const;
    // Writes the whole word; on failure reads the module's word back so that
    // the block shows what the module holds, or, when that read fails too,
    // restores held (the word before the change).
    SettingsResult WriteConfigWord(const QByteArray& held);
    SettingsResult Refuse(const QString& message);

public:
    // --- End of the settings block ---------------------------------------------

    // --- Accessors ----------------------------------------------------------------
    AppServices& AppIF() { return *mAppIF; }
    CCmdEngine& Engine() override { return *mEngine; }
    CModuleTypes& ModuleTypes() { return *mModuleTypes; }
    CConfigBlockIF* ConfigBlock() const { return mConfigBlock.get(); }
    const CAssemblyCatalog& ReleaseCatalog() const { return mReleaseCatalog; }
    const CAssemblyInfo* CurrentRelease() const { return mCurrentRelease; }
    QString BaseDirectory() const override { return mAppIF->GetBaseDirectory(); }
    QString LastStatusMessage() const;
    QString LastConnectedSerialNumber() const override;
    // Discovery prefers the module with this serial number (as after a restart).
    void SetLastConnectedSerialNumber(const QString& serial);
    QString UpdateSerialNumber() const override;
    // A copy of the release selected for the module (empty when there is none).
    CAssemblyInfo UpdateRelease() const override;
    QString FinalUpdateMessage() const;
    bool LastUpdateSucceeded() const { return mLastUpdateSucceeded; }
    void SetFinalUpdateMessage(const QString& message, bool succeeded) override;
    // What happened since the session was made: its link's exchanges and
    // its messages (ModuleSessionTimeline.cpp).
    Timeline& SessionTimeline() { return mTimeline; }
    const Timeline& SessionTimeline() const { return mTimeline; }
    // Shortens the reconnect wait (tests).
    void SetReconnectWait(int checks, int intervalMs);

    // --- Cancelling -----------------------------------------------------------------
    // Asks a running update to stop: the stages end at the next transfer item,
    // the chain runs to its clean-up, which reports it as failed. Any thread.
    void CancelUpdate() { mCancel = true; }
    bool Cancelled() const override { return mCancel; }
    // The reconnect stage: takes the link back when the module under update
    // is connected again (decided under the same lock as a discovery start,
    // so no pass can start between the decision and the release). Returns
    // false while it is not (yet) back. Any thread.
    bool TakeLinkBackAfterReconnect() override;
    // The reconnect stage gave up: the wait ends without the link.
    void EndReconnectWait() override;
    // The device name of the port under update when another program held it
    // during the reconnect wait (discovery tries it again meanwhile); empty
    // when it was not busy.
    QString BusyUpdatePort() const override;
    static constexpr int kBusyPortRetryMs = 300;

    // --- Update state, read-only ------------------------------------------------
    bool UpdateInProgress() const { return mChain.InProgress(); }
    // The last start was refused or a step of the running or last chain failed.
    bool UpdateFailed() const { return mChain.Failed(); }
    // Engine status code of the last refused start or failed step.
    int LastUpdateError() const { return mChain.LastError(); }

    // The update chain's state (threads/UpdateState), read-only.
    const UpdateState& UpdateChainState() const { return mChain; }

public slots:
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
    // The configuration block was rebuilt for a new module type (possibly to
    // none): pointers from ConfigBlock() taken before are gone.
    void ConfigBlockReplaced();
    // StatusRegisters() holds fresh values.
    void StatusRegistersRead();
    // A status read started by StartStatusRead ended (registers or not).
    void StatusReadFinished(bool registersRead);
    // The module stopped answering or answers again (the status line says so).
    void ModuleAnsweringChanged(bool answering);
    void ModuleIdentified();
    void UpdateStarted();
    // The chain ran to its end (the locator was told before).
    void UpdateChainFinished(bool succeeded, QString message);

private:
    // Takes the link back from a status read in the background: it is
    // interrupted and its result dropped. Only on the owner's thread.
    void StopStatusRead();
    void OnStatusReadFinished();
    // A status read's or another exchange's result into the answer state,
    // with the status line and ModuleAnsweringChanged on a change.
    void ApplyAnswerChange(ModuleAnswerState::Change change);
    // Refuses (with the message) an action on a module that does not answer.
    bool RefuseWhileNotAnswering();
    void SeekUpdatedModuleLater();
    void OnModuleIdentified();
    void DoOnModuleTypeKnown();
    void DetachConfigBlock();
    void ShowStatus(const QString& text);
    // An identity write: refused while the link is busy or when the field
    // cannot hold the text, nothing without a module; after a failed write
    // the module description holds the module's value again. Returns the
    // message to show, empty on success.
    QString WriteIdentity(IdentityText::Field field, const QString& text);
    QString DoConnectToPort(int port);
    QString ConnectAndIdentify(int port);
    UpdateTexts CurrentReleaseTexts() const;
    void WireStage(UpdateStageThread* thread);
    void WaitForWorkers();
    void WireTimeline();
    // The history (ModuleSessionHistory.cpp): the update chain's records, and
    // one record of an action on the connected module.
    void WireHistory();
    void RecordHistory(const QString& action, const QString& from, const QString& to, bool ok, const QString& message);

    Timeline mTimeline; // outlives the engine whose recorder it watches
    std::unique_ptr<AppServices> mAppIF;
    std::unique_ptr<CModuleTypes> mModuleTypes;
    // The settings' block by parameter block; the engine reads and writes the
    // configuration through it.
    ParamBlockMap mParamBlocks;
    std::unique_ptr<CCmdEngine> mEngine;
    std::unique_ptr<CConfigBlockIF> mConfigBlock;
    CAssemblyCatalog mReleaseCatalog;
    const CAssemblyInfo* mCurrentRelease = nullptr;
    int mLastConnectResult = 0;
    std::array<unsigned char, kStatusRegisterCount> mStatusRegisters{};

    mutable QMutex mStatusMutex;
    QString mStatusText;
    mutable QMutex mSharedMutex; // guards the strings and the release the stage threads read
    QString mLastConnectedSerialNumber;
    QString mUpdateSerialNumber;
    QString mFinalUpdateMessage;
    QString mBusyUpdatePort;
    int mUpdatePort = -1; // the port of the module under update, at the start
    UpdateClaim mUpdateClaim; // held from the start of an update chain to its end
    std::atomic<bool> mLastUpdateSucceeded{false};

    // The texts of the update tab when the running chain started: the stages
    // own the module description until the chain ends.
    UpdateTexts mUpdateStartTexts;
    QString mUpdateStartHeader;

    ModuleLocator* mLocator = nullptr; // finds the module again; not owned
    ReconnectHandshake mReconnect; // the link's hand-over across the module's reboot

    StatusReadThread* mStatusRead = nullptr;
    bool mStatusReadDropped = false; // the running read was taken back; its result goes nowhere
    int mStatusReadPageType = kNoPage;
    ModuleAnswerState mAnswer;
    bool mSeekUpdatedModule = false; // a failed update's module is looked for until it is back
    // The read that found the module answering again also read its
    // configuration: the refresh that follows takes both without asking it again.
    bool mFreshSettings = false;
    bool mFreshRegisters = false;
    int mRecoveryConfigResult = 0;

    // UpdateChainHost, for the stages.
    UpdateState& ChainState() override { return mChain; }
    bool ManufacturingRunMode() const override;

    // Recovery (ModuleSessionRecovery.cpp): chooses the type and release of
    // a module that needs recovery; under mSharedMutex.
    void SelectRecoveryRelease();
    // Recovery record of the module under update, written at the start.
    void WriteRecoveryRecord(const QString& serial);
    void RemoveRecoveryRecord();
    std::optional<RecoveryRecord> mRecoveryRecord;
    int mRecoveryType = 0;
    int mRecoveryModel = 0;
    QString mRecoveryDevice; // the device name of the record written at the start

    UpdateState mChain;
    // What the update timer follows (ResetUpdateProgress); owner's thread only.
    int mProgressMode = kProgressIdle;
    int mProgressTarget = 0;

    // The five update stages in the order of a full chain.
    enum Stage : int { kStageApplication, kStageReconnect, kStageConfiguration, kStageFpga, kStageCleanup, kStageCount };
    std::array<UpdateStageThread*, kStageCount> mStages{};
    ReconnectThread* mReconnectThread = nullptr; // mStages[kStageReconnect]
    std::vector<QThread*> mUpdateThreadQueue;
    int mUpdateThreadIndex = 0;
    bool mShuttingDown = false;
    std::atomic<bool> mCancel{false};
};
