#pragma once

#include "app/RecoveryMatch.h"
#include "app/UpdateTabText.h"
#include "link/PortFailure.h"
#include "link/UpdateClaim.h"
#include "threads/LinkOwner.h"
#include "threads/UpdateChainHost.h"
#include "threads/UpdateState.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

class AppServices;
class ModuleAnswerState;
class ModuleLocator;
class ModuleRelease;
class QThread;
class ReconnectThread;
class SessionSink;
class UpdateStageThread;

// The firmware update of the connected module, from the question before it
// to its end: the checks before anything is sent, the chain's lease on the
// link and its claim on the module, the recovery record, the five stages on
// their threads one after the other, the hand-over of the link across the
// module's reboot, the progress bar's target, and the texts of the update
// tab while it runs. The stages reach it through UpdateChainHost, whose
// functions are theirs alone (private here). Lives on the session's thread;
// reports through signals and the session's sink.
class UpdateChain : public QObject, public UpdateChainHost
{
    Q_OBJECT

public:
    // What the chain asks of the session that owns the connection.
    struct Connection
    {
        // Closes the module's link (any thread).
        std::function<void()> close;
        // The serial number of the module connected last (any thread).
        std::function<QString()> connectedSerial;
        bool isNull() const { return !close || !connectedSerial; }
    };

    // What the update progress bar follows.
    enum ProgressMode : int {
        kProgressIdle = kUpdateProgressIdle,
        kProgressEngine = kUpdateProgressEngine, // the engine's progress fraction of the running transfer
    };

    UpdateChain(LinkOwner& link, AppServices& services, CCmdEngine& engine, ModuleRelease& release,
                const ModuleAnswerState& answer, SessionSink& sink, Connection connection,
                QObject* parent = nullptr);
    // Waits for a running stage (after BeginShutdown it gives up at once).
    ~UpdateChain() override;

    // Who finds the module again across its reboot (not owned; may be null).
    void SetLocator(ModuleLocator* locator) { mLocator = locator; }

    // Answers the confirmation question of an update; true to go ahead.
    using ConfirmFn = std::function<bool(const QString& question)>;
    // Starts the update chain (or refuses, marking it failed). The texts are
    // those of the two version fields.
    void StartFirmwareUpdate(const QString& installedText, const QString& desiredText, const ConfirmFn& confirm);
    // Asks a running update to stop: the stages end at the next transfer
    // item, the chain runs to its clean-up, which reports it as failed. Any thread.
    void CancelUpdate() { mCancel = true; }
    // A cancel was asked for (or the owner goes away). Any thread.
    bool Cancelled() const override { return mCancel; }
    bool ShuttingDown() const override { return mShuttingDown; }
    // The owner goes away: a running update is cancelled, no further stage starts.
    void BeginShutdown();
    // Waits for a running stage, without serving the owner's events.
    void WaitForStages();

    // --- State, read-only -------------------------------------------------
    const UpdateState& State() const { return mState; }
    bool UpdateInProgress() const { return mState.InProgress(); }
    // The last start was refused or a step of the running or last chain failed.
    bool UpdateFailed() const { return mState.Failed(); }
    // Engine status code of the last refused start or failed step.
    int LastUpdateError() const { return mState.LastError(); }
    QString FinalUpdateMessage() const;
    bool LastUpdateSucceeded() const { return mLastUpdateSucceeded; }
    // The serial number of the module under update, read at the start
    // (its recovery record's for a module in safe boot).
    QString UpdateSerialNumber() const override;
    // The port of the module under update at the start (-1 before any).
    int UpdatePort() const { return mUpdatePort; }
    // The device name of the port under update when another program held
    // it during the reconnect wait (discovery tries it again meanwhile).
    QString BusyUpdatePort() const override;

    // The connected module's type is known: the type the configuration
    // stage gives the module (its recovery type for a module in safe boot).
    void ModuleTypeKnown(int type) { mState.SetIdentifiedModuleType(type); }

    // --- The update tab ---------------------------------------------------
    // Texts of the two version fields; no side effects. While the chain
    // runs: the texts of its start.
    UpdateTexts ReleaseTexts() const;
    // "Version: %1  Sn: %2" or "Unknown Device" (while the chain runs: at its start).
    QString DeviceHeader() const;
    // ReleaseTexts(), then the update message line's prompt: the
    // manufacturing prompt of run modes 2 and 3 (it may advance the
    // manufacturing step), what the module of a failed chain holds now and
    // what to do, or the note of a module that needs recovery.
    UpdateTexts FillUpdateTab();
    // Another module is shown: the update message line is emptied.
    void ClearProgressMessage()
    {
        mPostedNote.clear();
        emit PostUpdateProgressMessage(QString(), 0);
    }
    // A new phase of the progress, as the stages report it (kProgressIdle:
    // the chain's progress has ended).
    void ResetUpdateProgress(int progressMode);
    // The progress bar value for a tick of the update timer: never below current.
    int UpdateTimerTarget(int currentValue, int maximum);

    // --- Finding the module again ------------------------------------------
    // The locator's pass has ended: while the module under update is not
    // back and its port is held by another program (now, or during the
    // pass: failures), looks again shortly; looks for a failed update's
    // module later.
    void PassEnded(const PortOpenFailures& failures, bool anotherPassComing);
    static constexpr int kBusyPortRetryMs = 300;
    // Pause between passes looking for the module of a failed update.
    static constexpr int kSeekAfterFailedUpdateMs = 2000;
    // The connected module is the one the last chain updated (in safe boot:
    // proven by its record).
    bool ModuleUnderUpdateIsBack() const;
    // A look at the ports during the reconnect wait found another module on
    // the port under update (serial: as listed; inSafeBoot: it runs its
    // safe-boot firmware); named if the module under update does not come back.
    void NoteOtherModule(int port, const QString& serial, bool inSafeBoot);
    // The user acted on the device list: a failed update's module is no
    // longer looked for.
    void StopSeekingUpdatedModule() { mSeekUpdatedModule = false; }
    bool SeekingUpdatedModule() const { return mSeekUpdatedModule; }
    // How long the module is waited for after its reboot (a slow module
    // needs longer; tests shorten it).
    void SetReconnectWait(int checks, int intervalMs);
    // An update goes ahead when its recovery record cannot be written (the
    // user said so); otherwise it is refused.
    void SetWithoutRecoveryRecord(bool without) { mWithoutRecord = without; }
    // Every item of the release is sent, also to a module whose update was
    // cut short and that runs the release's application already.
    void SetSendEverything(bool everything) { mSendEverything = everything; }

signals:
    void PostUpdateProgressMessage(QString message, int value);
    // The progress bar starts a new phase at 0 (kProgressIdle: the chain's
    // progress has ended).
    void ProgressReset(int progressMode);
    void UpdateStarted();
    // The chain ran to its end (the locator was told before).
    void UpdateChainFinished(bool succeeded, QString message);

private:
    // UpdateChainHost, for the stages.
    UpdateState& ChainState() override { return mState; }
    CCmdEngine& Engine() override { return mEngine; }
    QString BaseDirectory() const override;
    CAssemblyInfo UpdateRelease() const override;
    QString LastConnectedSerialNumber() const override { return mConnection.connectedSerial(); }
    bool ManufacturingRunMode() const override;
    void CloseModuleLink() override { mConnection.close(); }
    void ReleaseLinkForReconnect() override;
    bool TakeLinkBackAfterReconnect() override;
    void EndReconnectWait() override;
    void SetFinalUpdateMessage(const QString& message, bool succeeded) override;
    void StartDiscovery() override;
    QString ReconnectMismatch() const override;

    void WireStage(UpdateStageThread* thread);
    void StageDone();
    bool Running() const { return !mQueue.empty(); }
    UpdateTexts CurrentReleaseTexts() const;
    void PostManufacturingPrompt();
    // The update message line's note: what a failed chain's module holds
    // now and what to do, or what a module that needs recovery lacks. Each
    // note is posted once.
    void PostUpdateNote();
    void Refuse(const QString& text, int engineCode);
    // The recovery record of the module under update, written at the start
    // (recovering: the module runs its safe-boot firmware); false with the
    // reason in *error when it could not be written.
    bool WriteRecoveryRecord(const QString& serial, bool recovering, QString* error);
    // The module needs only what its cut-short update did not give it.
    bool Resumable(bool recovering, int type) const;
    // The connected module is the one under update: it reports the serial
    // number under update, or (told none at the start) it is on the same
    // port with nothing read contradicting it.
    bool ConnectedIsModuleUnderUpdate() const;
    void RemoveRecoveryRecord();
    void RecordHistory(bool succeeded, const QString& message);
    void SeekUpdatedModuleLater();

    LinkOwner& mLink;
    AppServices& mServices;
    CCmdEngine& mEngine;
    ModuleRelease& mRelease;
    const ModuleAnswerState& mAnswer;
    SessionSink& mSink;
    Connection mConnection;
    ModuleLocator* mLocator = nullptr;

    UpdateState mState;
    LinkOwner::Lease mLease; // from the start to the end
    UpdateClaim mClaim;      // keeps other Calyx processes off the module meanwhile
    std::optional<RecoveryRecord> mWrittenRecord; // the record written at the start
    std::optional<RecoveryRecord> mMatchedRecord; // the record the module was taken for, or its unfinished one
    PortCues mStartCues;     // the module under update as it was at the start
    int mTypeGiven = 0;      // the type whose release the chain installs
    bool mWithoutRecord = false;
    bool mSendEverything = false;
    QString mPostedNote;     // the last note on the update message line

    mutable QMutex mMutex; // guards the strings the stage threads read
    QString mUpdateSerialNumber;
    QString mFinalUpdateMessage;
    QString mBusyUpdatePort;
    QString mOtherModuleText; // what stood on the port under update during the wait
    std::atomic<bool> mLastUpdateSucceeded{false};
    int mUpdatePort = -1;
    // The texts of the update tab when the running chain started: the stages
    // own the module description until the chain ends.
    UpdateTexts mStartTexts;
    QString mStartHeader;

    // What the update timer follows; session's thread only.
    int mProgressMode = kProgressIdle;
    int mProgressTarget = 0;

    // The five stages in the order of a full chain.
    enum Stage : int { kStageApplication, kStageReconnect, kStageConfiguration, kStageFpga, kStageCleanup, kStageCount };
    std::array<UpdateStageThread*, kStageCount> mStages{};
    ReconnectThread* mReconnectThread = nullptr; // mStages[kStageReconnect]
    std::vector<QThread*> mQueue;
    int mQueueIndex = 0;
    std::atomic<bool> mShuttingDown{false};
    std::atomic<bool> mCancel{false};
    bool mSeekUpdatedModule = false; // a failed update's module is looked for until it is back
};
