#pragma once

#include "app/ModuleAnswerState.h"
#include "app/ModuleLocator.h"
#include "app/RecoveryRecord.h"
#include "app/SessionSink.h"
#include "catalog/CAssemblyCatalog.h"
#include "engine/AppServices.h"
#include "engine/IdentityText.h"
#include "link/PortFailure.h"
#include "link/Timeline.h"
#include "link/UpdateClaim.h"
#include "threads/LinkOwner.h"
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

class ActionRunner;
class CCmdEngine;
class CConfigBlockIF;
class ModuleIdentity;
class ModuleLink;
class ModuleRegisters;
class ModuleSettings;
class CModuleTypes;
class QThread;
class ReconnectThread;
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
class ModuleSession : public QObject, public UpdateChainHost, private SessionSink
{
    Q_OBJECT

public:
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
    QString ConnectFoundModule(int port, std::function<void()> then = {});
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

    // --- Whether the module answers (ModuleSessionAnswering.cpp) ----------------
    // Pause between discovery passes looking for the module of a failed update.
    static constexpr int kSeekAfterFailedUpdateMs = 2000;
    const ModuleAnswerState& AnswerState() const { return mAnswer; }
    // The refusal text of an action on a module that does not answer; empty
    // while it answers.
    QString NotAnsweringRefusal() const { return mAnswer.RefusalText(); }
    // The user acted on the device list: a failed update's module is no
    // longer looked for.
    void StopSeekingUpdatedModule() { mSeekUpdatedModule = false; }
    bool SeekingUpdatedModule() const { return mSeekUpdatedModule; }

    // --- Parts ------------------------------------------------------------------
    // Who uses the module's link now: every use of it holds a lease.
    LinkOwner& Link() { return *mLinkOwner; }
    // The settings of the connected model.
    ModuleSettings& Settings() { return *mSettings; }
    const ModuleSettings& Settings() const { return *mSettings; }
    // --- Actions off the owner's thread (ModuleSessionActions.cpp) --------------
    // On: the exchanges of an action the owner starts (and of a connection to
    // a module the locator found) run on the action runner, so that a module
    // that does not answer never holds the owner's thread. Off (the default,
    // the command-line tool): they run where they are called.
    void SetActionsInBackground(bool on) { mActionsInBackground = on; }
    bool ActionsInBackground() const { return mActionsInBackground; }
    ActionRunner& Actions() { return *mActions; }
    bool ActionRunning() const;
    // Runs work (exchanges with the module through the parts' synchronous
    // operations) on the action runner under an action lease, then done on
    // the owner's thread; in the foreground both at once when actions are
    // not in the background. False, nothing run, when the lease is refused
    // (the refusal shown).
    bool RunAction(std::function<void()> work, std::function<void()> done = {});
    // The status line while an action waits for the module.
    static QString ActionUnderWayText();
    // The identity writes of the Info tab.
    ModuleIdentity& Identity() { return *mIdentity; }
    // The status registers and register writes.
    ModuleRegisters& Registers() { return *mRegisters; }
    const ModuleRegisters& Registers() const { return *mRegisters; }


    // --- Accessors ----------------------------------------------------------------
    AppServices& AppIF() { return *mAppIF; }
    CCmdEngine& Engine() override { return *mEngine; }
    CModuleTypes& ModuleTypes() { return *mModuleTypes; }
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
    // The progress bar starts a new phase at 0 (kProgressIdle: the chain's
    // progress has ended).
    void ProgressReset(int progressMode);
    // The module stopped answering or answers again (the status line says so).
    void ModuleAnsweringChanged(bool answering);
    void ModuleIdentified();
    void UpdateStarted();
    // The chain ran to its end (the locator was told before).
    void UpdateChainFinished(bool succeeded, QString message);

private:
    // A change of whether the module answers: the status line and
    // ModuleAnsweringChanged.
    void ShowAnswerChange(ModuleAnswerState::Change change) override;
    ModuleAnswerState::Change RecordStatusRead(int engineCode) override;
    // Refuses (with the message) an action on a module that does not answer.
    bool RefuseWhileNotAnswering();
    void SeekUpdatedModuleLater();
    void OnModuleIdentified();
    void DoOnModuleTypeKnown();
    // SessionSink, for the parts.
    void ShowStatus(const QString& text) override;
    void RecordExchange(int engineCode) override;
    QString DoConnectToPort(int port);
    QString ConnectAndIdentify(int port);
    // Identifies the module on the open port (ConnectAndIdentify's second half).
    QString IdentifyOpenPort(int port);
    // Runs call on the owner's thread; from another thread waits for it,
    // unless the session is being shut down (call is dropped then).
    void OnOwnersThread(const std::function<void()>& call);
    // A module that did not answer during its identification is asked again.
    void IdentifyAgainLater();
    void OnActionFinished();
    UpdateTexts CurrentReleaseTexts() const;
    void WireStage(UpdateStageThread* thread);
    void WaitForWorkers();
    void WireTimeline();
    // The history (ModuleSessionHistory.cpp): the update chain's records, and
    // one record of an action on the connected module.
    void WireHistory();
    void RecordHistory(const QString& action, const QString& from, const QString& to, bool ok, const QString& message) override;

    Timeline mTimeline; // outlives the engine whose recorder it watches
    std::unique_ptr<ModuleLink> mModuleLink;
    // What mModuleLink holds, for short.
    AppServices* mAppIF = nullptr;
    CModuleTypes* mModuleTypes = nullptr;
    CCmdEngine* mEngine = nullptr;
    CAssemblyCatalog mReleaseCatalog;
    const CAssemblyInfo* mCurrentRelease = nullptr;
    int mLastConnectResult = 0;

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
    // Who uses the link now; the leases below are this session's own uses of it.
    std::unique_ptr<LinkOwner> mLinkOwner;
    LinkOwner::Lease mPassLease; // the locator's pass over this link, until its result
    LinkOwner::Lease mChainLease; // the update chain, from its start to its end
    std::unique_ptr<ModuleSettings> mSettings;
    std::unique_ptr<ModuleRegisters> mRegisters;
    std::unique_ptr<ModuleIdentity> mIdentity;
    std::unique_ptr<ActionRunner> mActions;
    bool mActionsInBackground = false;
    std::atomic<bool> mAbandon{false}; // shutting down: nothing waits for the owner's thread
    int mIdentifyAgainPort = -1; // a module that did not answer during identification

    ModuleAnswerState mAnswer;
    bool mSeekUpdatedModule = false; // a failed update's module is looked for until it is back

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
