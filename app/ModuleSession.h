#pragma once

#include "app/ModuleAnswerState.h"
#include "app/ModuleLocator.h"
#include "app/SessionSink.h"
#include "engine/AppServices.h"
#include "link/PortFailure.h"
#include "link/Timeline.h"
#include "threads/LinkOwner.h"

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class ActionRunner;
class CCmdEngine;
class ModuleIdentity;
class ModuleLink;
class ModuleRegisters;
class ModuleRelease;
class ModuleSettings;
class CModuleTypes;
class UpdateChain;


// One module and everything that talks to it, composed of parts: the serial
// link with its services, the module type catalog and the command engine
// (ModuleLink); who may use the link now (LinkOwner); the model's settings
// (ModuleSettings); the status registers and register writes
// (ModuleRegisters); the identity writes (ModuleIdentity); the release an
// update installs (ModuleRelease); the firmware update chain (UpdateChain).
// The session itself connects to a port and identifies the module, keeps
// whether the module answers, and hands the link to its locator's passes.
// Finding the module is its ModuleLocator's job: the device list of
// DeviceListLocator, or a fleet's discovery. Lives on the thread that owns
// the event loop; parts report through its SessionSink.
class ModuleSession : public QObject, private SessionSink
{
    Q_OBJECT

public:
    static constexpr int kNoPage = 4;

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
    // Closes the link (any thread; on the owner's thread the answer state
    // and what was read of the module are forgotten too).
    void CloseModuleLink();
    // Opens the port and identifies the module; returns the status line text
    // (the refusal's text while the link is busy).
    QString ConnectToPort(int port);
    // The locator found a module for this session on port (its pass has
    // ended and no longer uses the link): connects to it, also during the
    // update's reconnect wait; port -1 closes the link.
    QString ConnectFoundModule(int port, std::function<void()> then = {});
    // A locator with a link of its own found this session's module on port:
    // connects to it unless the update chain owns the link (false then,
    // nothing done; in the reconnect wait it may, once the stage has
    // released the link).
    bool ConnectReturningModule(int port);
    int LastConnectResult() const { return mLastConnectResult; }
    bool IsConnected() const;
    // The port the link has open (-1 when closed).
    int ConnectedPort() const;
    // True while the update chain or a discovery pass owns the serial link;
    // reason then gets the text to show.
    bool LinkBusy(QString* reason = nullptr) const;
    // Takes the link back from a status read in the background (it is
    // interrupted and its result dropped), then refuses with the reason,
    // posted on the status line, while the link is busy. Owner's thread.
    bool RefuseWhileBusy();

    // The user names the type of a module that needs recovery and has no
    // recovery record: its release is chosen again as that type's.
    void NameRecoveryModel(int type);

    // --- The locator's passes (ModuleSessionReconnect.cpp) ------------------
    // Asks the locator for a pass; any thread.
    void StartDiscovery();
    // The serial number a pass is to come back to: the module under update
    // during an update, else the module connected last.
    QString PreferredSerial() const;
    // Lets a pass have the link: runs startPass with the link closed, unless
    // the update chain owns it outside its reconnect wait (false then; the
    // pass runs at the chain's end).
    bool HandLinkToPass(const std::function<void()>& startPass);
    // A device node arrived or went: true when a pass is to look now.
    bool ArrivalMayLocate();
    bool RemovalMayLocate() const;
    // The locator's pass has ended (failures: ports another program held).
    void LocatePassEnded(const PortOpenFailures& failures, bool anotherPassComing = false);
    // The owner goes away: a running update is cancelled and every wait on
    // the module gives up at once (the destructor does so too). The owner
    // then waits for what uses the link before it deletes the session.
    void BeginShutdown();
    bool ShuttingDown() const { return mShuttingDown; }

    // --- Whether the module answers ----------------------------------------
    const ModuleAnswerState& AnswerState() const { return mAnswer; }
    // The refusal text of an action on a module that does not answer; empty
    // while it answers.
    QString NotAnsweringRefusal() const { return mAnswer.RefusalText(); }

    // --- Parts ------------------------------------------------------------------
    // Who uses the module's link now: every use of it holds a lease.
    LinkOwner& Link() { return *mLinkOwner; }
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
    ModuleIdentity& Identity() { return *mIdentity; }
    ModuleRegisters& Registers() { return *mRegisters; }
    const ModuleRegisters& Registers() const { return *mRegisters; }
    ModuleRelease& Release() { return *mRelease; }
    const ModuleRelease& Release() const { return *mRelease; }
    UpdateChain& Chain() { return *mChain; }
    const UpdateChain& Chain() const { return *mChain; }

    // --- Accessors ----------------------------------------------------------------
    AppServices& AppIF() { return *mAppIF; }
    CCmdEngine& Engine() { return *mEngine; }
    CModuleTypes& ModuleTypes() { return *mModuleTypes; }
    // The installation the catalogs and firmware files are read from.
    QString BaseDirectory() const { return mAppIF->GetBaseDirectory(); }
    QString LastStatusMessage() const;
    QString LastConnectedSerialNumber() const;
    // Discovery prefers the module with this serial number (as after a restart).
    void SetLastConnectedSerialNumber(const QString& serial);
    // What happened since the session was made: its link's exchanges and
    // its messages (ModuleSessionTimeline.cpp).
    Timeline& SessionTimeline() { return mTimeline; }
    const Timeline& SessionTimeline() const { return mTimeline; }

public slots:
    void ShowStatusMessage(QString message);

signals:
    void PostAppStatusMessage(QString message);
    // The module stopped answering or answers again (the status line says so).
    void ModuleAnsweringChanged(bool answering);
    void ModuleIdentified();

private:
    // A change of whether the module answers: the status line and
    // ModuleAnsweringChanged.
    void ShowAnswerChange(ModuleAnswerState::Change change) override;
    ModuleAnswerState::Change RecordStatusRead(int engineCode) override;
    void OnModuleIdentified();
    void OnModuleTypeKnown();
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
    void WaitForWorkers();
    void WireTimeline();
    // One record of an action on the connected module in its history
    // (ModuleSessionHistory.cpp).
    void RecordHistory(const QString& action, const QString& from, const QString& to, bool ok, const QString& message) override;

    Timeline mTimeline; // outlives the engine whose recorder it watches
    std::unique_ptr<ModuleLink> mModuleLink;
    // What mModuleLink holds, for short.
    AppServices* mAppIF = nullptr;
    CModuleTypes* mModuleTypes = nullptr;
    CCmdEngine* mEngine = nullptr;
    int mLastConnectResult = 0;

    mutable QMutex mStatusMutex;
    QString mStatusText;
    mutable QMutex mSerialMutex; // the update stages read the serial number on their threads
    QString mLastConnectedSerialNumber;

    ModuleLocator* mLocator = nullptr; // finds the module again; not owned
    std::unique_ptr<LinkOwner> mLinkOwner;
    LinkOwner::Lease mPassLease; // the locator's pass over this link, until its result
    ModuleAnswerState mAnswer;
    std::unique_ptr<ModuleSettings> mSettings;
    std::unique_ptr<ModuleRegisters> mRegisters;
    std::unique_ptr<ModuleIdentity> mIdentity;
    std::unique_ptr<ModuleRelease> mRelease;
    std::unique_ptr<UpdateChain> mChain;
    std::unique_ptr<ActionRunner> mActions;
    bool mActionsInBackground = false;
    std::atomic<bool> mAbandon{false}; // shutting down: nothing waits for the owner's thread
    int mIdentifyAgainPort = -1; // a module that did not answer during identification
    bool mShuttingDown = false;
};
