#include "app/ModuleSession.h"

#include "app/DataConfigAdvice.h"
#include "app/InputChecks.h"
#include "app/ModuleIdentity.h"
#include "app/ModuleLink.h"
#include "app/ModuleRegisters.h"
#include "app/ModuleSettings.h"
#include "app/ReleaseDirection.h"
#include "app/UnavailablePorts.h"
#include "app/UpdatePreflight.h"
#include "catalog/CModuleTypes.h"
#include "catalog/CatalogNames.h"
#include "catalog/ReleaseSelection.h"
#include "engine/CCmdEngine.h"
#include "engine/FailureText.h"
#include "engine/IdentityText.h"
#include "engine/RunMode.h"
#include "engine/StatusCodes.h"
#include "link/Log.h"
#include "threads/ActionRunner.h"
#include "threads/PortList.h"
#include "threads/UpdateThreads.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSemaphore>
#include <QFile>
#include <QThread>
#include <QTimer>



ModuleSession::ModuleSession(const QString& portPattern, const QString& baseDir, QObject* parent)
    : QObject(parent)
    , mModuleLink(std::make_unique<ModuleLink>(portPattern, baseDir))
    , mAppIF(&mModuleLink->Services())
    , mModuleTypes(&mModuleLink->Types())
    , mEngine(&mModuleLink->Engine())
{
    RegisterWorkerMetaTypes();
    mAppIF->SetModuleTypeChangedHandler([this] { OnModuleTypeKnown(); });
    mAppIF->SetModuleIdentifiedHandler([this] { OnModuleIdentified(); });

    mReconnectThread = new ReconnectThread(this, this);
    mStages = {new UpdateCNCAppThread(this, this), mReconnectThread, new SetConfigHeaderThread(this, this),
               new UpdateFPGAThread(this, this), new UpdateCleanupThread(this, this)};
    for (UpdateStageThread* t : mStages)
        WireStage(t);

    mLinkOwner = std::make_unique<LinkOwner>(mEngine);
    SessionSink& sink = *this;
    mSettings = std::make_unique<ModuleSettings>(*mLinkOwner, *mEngine, mAnswer, sink);
    mRegisters = std::make_unique<ModuleRegisters>(*mLinkOwner, *mEngine, mAppIF->SerialLink(), mAnswer, sink);
    mIdentity = std::make_unique<ModuleIdentity>(*mLinkOwner, *mEngine, mAnswer, sink);
    connect(mRegisters.get(), &ModuleRegisters::ConfigurationReadInBackground, mSettings.get(),
            &ModuleSettings::TakeConfigurationReadInBackground);
    mActions = std::make_unique<ActionRunner>(*mLinkOwner);
    connect(mActions.get(), &ActionRunner::Finished, this, &ModuleSession::OnActionFinished);
    WireTimeline();
    WireHistory();
}

void ModuleSession::WireStage(UpdateStageThread* thread)
{
    connect(thread, &UpdateStageThread::PostAppStatusMessage, this, &ModuleSession::ShowStatusMessage);
    connect(thread, &UpdateStageThread::PostUpdateProgressMessage, this, &ModuleSession::PostUpdateProgressMessage);
    connect(thread, &UpdateStageThread::ResetUpdateProgress, this, &ModuleSession::ResetUpdateProgress);
    connect(thread, &QThread::finished, this, &ModuleSession::PostThreadDone);
}

void ModuleSession::BeginShutdown()
{
    mShuttingDown = true;
    mCancel = true;
    mAbandon = true;
    // A worker waiting for a module that does not answer gives up at once.
    mAppIF->SerialLink().InterruptWaits();
    mRegisters->Stop();
    mActions->Abandon();
}

ModuleSession::~ModuleSession()
{
    BeginShutdown();
    WaitForWorkers();
    CloseModuleLink();
    // The engine must not reach the block once it is gone.
    mActions.reset();
    mSettings.reset();
    mTimeline.Unwatch(&mEngine->Protocol().Recorder());
    mEngine = nullptr;
    mModuleLink.reset();
}

void ModuleSession::WaitForWorkers()
{
    // No events are served here: what the workers queued for this object
    // dies with it, and nothing reaches an owner that is going away. A stage
    // that waits for this thread gives up on the cancel flag. (The locator
    // has waited for its pass before.)
    mRegisters->Stop();
    mActions->Abandon();
    for (UpdateStageThread* t : mStages)
        t->wait();
}

// ---------------------------------------------------------------------------
// Status and shared strings

void ModuleSession::ShowStatus(const QString& text)
{
    {
        QMutexLocker lock(&mStatusMutex);
        mStatusText = text;
    }
    emit PostAppStatusMessage(text);
}

// The answer state is the owner's thread's: an action's work on the runner
// records its exchanges there.
void ModuleSession::RecordExchange(int engineCode)
{
    if (QThread::currentThread() != thread()) {
        OnOwnersThread([this, engineCode] { RecordExchange(engineCode); });
        return;
    }
    ShowAnswerChange(mAnswer.RecordExchange(engineCode));
}

ModuleAnswerState::Change ModuleSession::RecordStatusRead(int engineCode)
{
    if (QThread::currentThread() != thread()) {
        const auto change = std::make_shared<ModuleAnswerState::Change>(ModuleAnswerState::Change::None);
        OnOwnersThread([this, engineCode, change] { *change = RecordStatusRead(engineCode); });
        return *change;
    }
    return mAnswer.RecordStatusRead(engineCode);
}

void ModuleSession::ShowAnswerChange(ModuleAnswerState::Change change)
{
    if (QThread::currentThread() != thread()) {
        OnOwnersThread([this, change] { ShowAnswerChange(change); });
        return;
    }
    switch (change) {
    case ModuleAnswerState::Change::None:
        return;
    case ModuleAnswerState::Change::StoppedAnswering:
        qCDebug(lcThreads) << "module on port" << mAnswer.Port() << "not answering:" << mAnswer.LastFailure();
        ShowStatus(mAnswer.RefusalText());
        emit ModuleAnsweringChanged(false);
        return;
    case ModuleAnswerState::Change::AnsweringAgain:
        ShowStatus(ModuleAnswerState::AnsweringAgainText(mAnswer.Port()));
        emit ModuleAnsweringChanged(true);
        return;
    }
}

bool ModuleSession::RefuseWhileNotAnswering()
{
    if (!mAnswer.NotAnswering())
        return false;
    ShowStatus(mAnswer.RefusalText());
    return true;
}

void ModuleSession::ShowStatusMessage(QString message)
{
    ShowStatus(message);
}

QString ModuleSession::LastStatusMessage() const
{
    QMutexLocker lock(&mStatusMutex);
    return mStatusText;
}

QString ModuleSession::LastConnectedSerialNumber() const
{
    QMutexLocker lock(&mSharedMutex);
    return mLastConnectedSerialNumber;
}

void ModuleSession::SetLastConnectedSerialNumber(const QString& serial)
{
    QMutexLocker lock(&mSharedMutex);
    mLastConnectedSerialNumber = serial;
}

QString ModuleSession::UpdateSerialNumber() const
{
    QMutexLocker lock(&mSharedMutex);
    return mUpdateSerialNumber;
}

CAssemblyInfo ModuleSession::UpdateRelease() const
{
    QMutexLocker lock(&mSharedMutex);
    return mCurrentRelease ? *mCurrentRelease : CAssemblyInfo();
}

QString ModuleSession::FinalUpdateMessage() const
{
    QMutexLocker lock(&mSharedMutex);
    return mFinalUpdateMessage;
}

void ModuleSession::SetFinalUpdateMessage(const QString& message, bool succeeded)
{
    QMutexLocker lock(&mSharedMutex);
    mFinalUpdateMessage = message;
    mLastUpdateSucceeded = succeeded;
}

void ModuleSession::SetReconnectWait(int checks, int intervalMs)
{
    mReconnectThread->SetWait(checks, intervalMs);
}

// ---------------------------------------------------------------------------
// Connection

bool ModuleSession::IsConnected() const
{
    return mEngine && mEngine->IsConnected();
}

void ModuleSession::CloseModuleLink()
{
    // (The reconnect stage closes the link on its own thread: no status read
    // runs then, and the answer state is the owner's.)
    if (QThread::currentThread() == thread()) {
        mLinkOwner->TakeBackStatusRead();
        mAnswer.Disconnected();
        mIdentifyAgainPort = -1;
        mSettings->ForgetConfigurationReadInBackground();
        mRegisters->Forget();
    }
    mAppIF->ModuleDisconnected();
    mEngine->MarkDisconnected();
    mAppIF->GetSerialIF()->Close();
}

QString ModuleSession::ConnectToPort(int port)
{
    const LinkOwner::Lease lease = SessionSink::ActionLease(*mLinkOwner);
    if (!lease)
        return lease.Refusal();
    return DoConnectToPort(port);
}

QString ModuleSession::DoConnectToPort(int port)
{
    // While it is held, the update chain does not take the link back.
    const LinkOwner::Lease lease = mLinkOwner->ForConnecting();
    if (!lease) {
        ShowStatus(lease.Refusal());
        return lease.Refusal();
    }
    return ConnectAndIdentify(port);
}

QString ModuleSession::ConnectAndIdentify(int port)
{
    QString text;
    mLastConnectResult = EngineStatus::kNotConnected;
    QString claimedSerial;
    qint64 holder = 0;
    const QString portPath = mAppIF->GetSerialIF()->PortPath(port);
    const ClaimedPort onPort = UpdateClaim::ClaimOnPort(portPath, UpdateClaim::UsbPathOf(portPath));
    if (onPort.pid != 0) {
        // Claimed by another process's update: not even opened.
        text = UnavailablePorts::UnderUpdateText(onPort.serial, onPort.pid);
    } else if (!mAppIF->GetSerialIF()->Open(port)) {
        CSerialIF* link = mAppIF->GetSerialIF();
        text = PortFailureKindOf(link->LastOpenError()) == PortFailureKind::Busy
            ? UnavailablePorts::BusyPortText(port, link->PortPath(port), QStringLiteral("/proc"),
                                             QCoreApplication::applicationPid())
            : QCoreApplication::translate("ModuleSession", "No Device");
    } else if (UpdateClaim::AnyHeldByOthers() && mEngine->GetSerialNumber(claimedSerial) == 0 &&
               (holder = UpdateClaim::HolderOf(claimedSerial)) != 0) {
        // Another Calyx process updates this module: leave it at once.
        mAppIF->GetSerialIF()->Close();
        text = UnavailablePorts::UnderUpdateText(claimedSerial, holder);
    } else {
        return IdentifyOpenPort(port);
    }
    if (!IsConnected())
        OnOwnersThread([this] { mAnswer.Disconnected(); });
    ShowStatus(text);
    return text;
}

QString ModuleSession::IdentifyOpenPort(int port)
{
    QString text;
    {
        // A module that answers until it is found otherwise (the page is
        // filled while it is identified).
        // (Asked again, a module found not answering stays so until it is
        // identified.)
        OnOwnersThread([this, port] {
            if (!(mAnswer.NotAnswering() && mAnswer.Port() == port))
                mAnswer.Connected(port);
        });
        const int r = mEngine->Identify();
        mLastConnectResult = r;
        // In the window, a module that does not answer (it answered the
        // pass's probe) is named so and asked again (IdentifyAgainLater)
        // until it does.
        if ((r == EngineStatus::kNoModuleInformation || r == EngineStatus::kUnknownDevice) && mActionsInBackground &&
            ModuleAnswerState::MeansNotAnswering(mEngine->IdentifyFailure())) {
            const int failure = mEngine->IdentifyFailure();
            OnOwnersThread([this, port, failure] {
                mIdentifyAgainPort = port;
                ShowAnswerChange(mAnswer.RecordExchange(failure));
            });
            return ModuleAnswerState::NotAnsweringText(port, failure);
        }
        switch (r) {
        case EngineStatus::kOk:
            text = QCoreApplication::translate("ModuleSession", "Connected to module");
            break;
        case EngineStatus::kUnknownDevice:
        case EngineStatus::kProtocolMismatch:
        case EngineStatus::kNotConnected:
        case EngineStatus::kTypeSupportNotInstalled:
        case EngineStatus::kWrongModule:
            mAppIF->GetSerialIF()->Close();
            text = QCoreApplication::translate("ModuleSession", "Connection to module failed: (") + StatusCodeText(r) + QStringLiteral(")");
            break;
        case EngineStatus::kBadModuleTypeRead:
        case EngineStatus::kNoModuleType:
        case EngineStatus::kBadModuleType:
        case EngineStatus::kNoModuleInformation:
        case EngineStatus::kBadFpgaVersion:
            text = QCoreApplication::translate("ModuleSession", "Connected to module: (") + StatusCodeText(r) + QStringLiteral(")");
            break;
        case EngineStatus::kDataConfigDisabled: {
            // Says which support is missing and where it belongs.
            const int reported = mEngine->ReportedModuleType();
            DataConfigCause cause;
            cause.reportedType = reported;
            cause.typeInstalled = mModuleTypes->HasType(reported);
            cause.described = !mEngine->Module().mFpgas.empty();
            cause.typesDir = mAppIF->GetBaseDirectory() + QStringLiteral("/types");
            cause.typeFolder = mModuleTypes->GetTypeFolder(reported);
            text = QCoreApplication::translate("ModuleSession", "Connected to module: (") + StatusCodeText(r) + QStringLiteral(") ") + DataConfigAdvice(cause);
            break;
        }
        default:
            text = QCoreApplication::translate("ModuleSession", "Unknown connection error") + QStringLiteral(" (") + FailureText(r) + QStringLiteral(")");
            break;
        }
    }
    OnOwnersThread([this, port] {
        mIdentifyAgainPort = -1;
        if (!IsConnected()) {
            mAnswer.Disconnected();
        } else if (mAnswer.NotAnswering()) {
            mAnswer.Connected(port);
            emit ModuleAnsweringChanged(true);
        }
    });
    ShowStatus(text);
    return text;
}

int ModuleSession::ConnectedPort() const
{
    return IsConnected() ? mAppIF->SerialLink().OpenPortNumber() : -1;
}

void ModuleSession::SetLocator(ModuleLocator* locator)
{
    mLocator = locator;
}

bool ModuleSession::LinkBusy(QString* reason) const
{
    return mLinkOwner->Busy(reason);
}

bool ModuleSession::RefuseWhileBusy()
{
    return !SessionSink::ActionLease(*mLinkOwner);
}

void ModuleSession::OnModuleIdentified()
{
    QString serial;
    mEngine->GetSerialNumber(serial);
    // A module in its safe-boot firmware goes by its recovery record's serial number.
    if (serial.isEmpty())
        serial = RecoverySerial();
    bool changed = false;
    {
        QMutexLocker lock(&mSharedMutex);
        changed = serial != mLastConnectedSerialNumber;
        mLastConnectedSerialNumber = serial;
    }
    if (changed)
        emit PostUpdateProgressMessage(QString(), 0);
    emit ModuleIdentified();
}

bool ModuleSession::ManufacturingRunMode() const
{
    return IsManufacturingRunMode();
}

// ---------------------------------------------------------------------------
// Module type and release

void ModuleSession::OnModuleTypeKnown()
{
    if (!mEngine)
        return;
    // The configuration stage changes the type on its own thread: the block
    // and the release catalog are replaced on this thread while it waits.
    if (QThread::currentThread() != thread()) {
        // Waits without blocking teardown: on cancel the stage goes on
        // without the new block (the owner is going away).
        const auto done = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(
            this,
            [this, done] {
                DoOnModuleTypeKnown();
                done->release();
            },
            Qt::QueuedConnection);
        while (!done->tryAcquire(1, 20))
            if (mCancel)
                return;
        return;
    }
    DoOnModuleTypeKnown();
}

void ModuleSession::DoOnModuleTypeKnown()
{
    SelectModuleRelease();
    mSettings->RebuildForModuleType();
}

void ModuleSession::SelectModuleRelease()
{
    QMutexLocker lock(&mSharedMutex);
    const int type = static_cast<int>(mEngine->Module().mTypeId);
    mChain.SetIdentifiedModuleType(type);
    mEngine->LoadAssemblyCatalog(type, mReleaseCatalog);
    mCurrentRelease = SelectAssembly(mReleaseCatalog, CVersion::None(), mEngine->Module().mBoardAssembly);
    SelectRecoveryRelease();
}

bool ModuleSession::SelectRelease(CVersion release)
{
    QMutexLocker lock(&mSharedMutex);
    const CAssemblyInfo* chosen = SelectAssembly(mReleaseCatalog, release, mEngine->Module().mBoardAssembly);
    if (!chosen || chosen->mRelease != release)
        return false;
    mCurrentRelease = chosen;
    return true;
}

void ModuleSession::SelectReleaseOfType(int type)
{
    QMutexLocker lock(&mSharedMutex);
    mEngine->LoadAssemblyCatalog(type, mReleaseCatalog);
    mCurrentRelease = SelectAssembly(mReleaseCatalog, CVersion::None(), mEngine->Module().mBoardAssembly);
}

// ---------------------------------------------------------------------------
// Update tab and update control

ModuleSession::UpdateTexts ModuleSession::CurrentReleaseTexts() const
{
    UpdateTexts texts;
    texts.desired = mCurrentRelease ? VersionText(mCurrentRelease->mRelease) : QCoreApplication::translate("ModuleSession", "Unknown");
    if (!IsConnected())
        return texts;
    const CVersion installed = InstalledRelease(mReleaseCatalog, mEngine->Module());
    texts.installed = installed.IsNone() ? QCoreApplication::translate("ModuleSession", "Unknown") : VersionText(installed);
    return texts;
}

ModuleSession::UpdateTexts ModuleSession::ReleaseTexts() const
{
    if (!mUpdateThreadQueue.empty())
        return mUpdateStartTexts;
    return CurrentReleaseTexts();
}

void ModuleSession::PostManufacturingPrompt()
{
    // The stages own the module description while the chain runs; the chain
    // ends with its own message.
    if (!IsManufacturingRunMode() || !IsConnected() || !mUpdateThreadQueue.empty())
        return;
    const CModuleInfo& module = mEngine->Module();
    const auto unprogrammed = [](const QString& text) { return !text.isEmpty() && text.at(0).unicode() == 255; };
    if (module.mCncApp.mVersion.IsNone()) {
        if (mChain.ManufacturingStep() == 1) {
            emit PostUpdateProgressMessage(QCoreApplication::translate("ModuleSession", "Manufacturing - Power Cycle"), 0);
        } else {
            emit PostUpdateProgressMessage(QCoreApplication::translate("ModuleSession", "Manufacturing - First Birthday Update"), 0);
            mChain.SetManufacturingStep(0);
        }
    } else if (mChain.ManufacturingStep() == 2) {
        if (!unprogrammed(module.mSerialNumber))
            emit PostUpdateProgressMessage(QCoreApplication::translate("ModuleSession", "Manufacturing - FPGA Update"), 0);
    } else if (mChain.ManufacturingStep() != 3) {
        if (unprogrammed(module.mName)) {
            emit PostUpdateProgressMessage(QCoreApplication::translate("ModuleSession", "Manufacturing - Set Info"), 0);
            mChain.SetManufacturingStep(2);
        }
    }
}

ModuleSession::UpdateTexts ModuleSession::FillUpdateTab()
{
    const UpdateTexts texts = ReleaseTexts();
    PostManufacturingPrompt();
    PostRecoveryNote();
    return texts;
}

QString ModuleSession::DeviceHeader() const
{
    if (!mUpdateThreadQueue.empty())
        return mUpdateStartHeader;
    if (!IsConnected())
        return QCoreApplication::translate("ModuleSession", "Unknown Device");
    const CVersion v = InstalledRelease(mReleaseCatalog, mEngine->Module());
    const QString version = v.IsNone() ? QCoreApplication::translate("ModuleSession", "Unknown") : VersionText(v);
    return QCoreApplication::translate("ModuleSession", "Version: %1  Sn: %2").arg(version, mEngine->Module().mSerialNumber);
}

int ModuleSession::CountPendingUpdates(int* count)
{
    *count = 0;
    if (!IsConnected())
        return EngineStatus::kNotConnected;
    if (!mCurrentRelease) {
        ShowStatus(QCoreApplication::translate("ModuleSession", "A Release Version must be selected!"));
        return EngineStatus::kNoReleaseSelected;
    }
    const CModuleInfo& module = mEngine->Module();
    const CAssemblyInfo& release = *mCurrentRelease;
    int n = module.mRunState == CModuleInfo::kRunSafeBoot ? 1 : 0;
    if (module.mCncApp.mVersion != release.mCncApp.mVersion || mChain.Forced())
        ++n;
    int result = 0;
    std::vector<uint8_t> ids;
    release.GetFpgaIds(ids);
    for (const uint8_t id : ids) {
        const CFpgaInfo* fpga = module.GetFpga(id);
        if (!fpga) {
            ++n;
            result = EngineStatus::kMissingFpga;
            continue;
        }
        result = 0;
        const bool fpgaPending = fpga->mInstalledVersion != release.GetFpgaVersion(id) || mChain.Forced();
        if (fpgaPending)
            ++n;
        for (const auto& [lutId, table] : fpga->mLookupTables)
            if (table.mInstalledVersion != release.GetLookupTableVersion(id, lutId) || fpgaPending)
                ++n;
    }
    *count = n;
    return result;
}

int ModuleSession::UpdateMinutes() const
{
    switch (mEngine->Module().mTypeId) {
    case CatalogNames::kTypeKite3G: return 7;
    case CatalogNames::kTypeMoth2: return 3;
    case CatalogNames::kTypeKite3D: return 12;
    default: return 1;
    }
}

bool ModuleSession::UpdateIsDowngrade(QString* note) const
{
    if (!mCurrentRelease || !IsConnected())
        return false;
    const CVersion from = mEngine->Module().mRelease;
    const CVersion to = mCurrentRelease->mRelease;
    if (!ReleaseDirection::IsOlder(from, to))
        return false;
    if (note)
        *note = ReleaseDirection::OlderNote(from, to);
    return true;
}

void ModuleSession::StartFirmwareUpdate(const QString& installedText, const QString& desiredText,
                                            const ConfirmFn& confirm)
{
    if (RefuseWhileBusy() || RefuseWhileNotAnswering())
        return;
    if (!IsConnected()) {
        ShowStatus(QCoreApplication::translate("ModuleSession", "Not Connected"));
        mChain.Fail(EngineStatus::kNotConnected);
        return;
    }
    if (!mCurrentRelease) {
        ShowStatus(QCoreApplication::translate("ModuleSession", "A Release Version must be selected!"));
        mChain.Fail(EngineStatus::kNoReleaseSelected);
        return;
    }
    // A module that needs recovery gets the whole release, as a module of
    // the type it is taken for.
    const bool recovering = NeedsRecovery() && mRecoveryType > 0;
    // Every file the chain may send is checked before anything is sent.
    const QString refusal = UpdatePreflight::Check(*mAppIF, *mCurrentRelease, mEngine->Module(),
                                                   mEngine->Module().mTypeId == 0 && !recovering);
    if (!refusal.isEmpty()) {
        ShowStatus(refusal);
        emit PostUpdateProgressMessage(refusal, 0);
        mChain.Fail(EngineStatus::kFileError);
        return;
    }
    mChain.ClearFailure();
    int count = 0;
    CountPendingUpdates(&count);
    mChain.SetItemCount(count);
    const bool same = installedText == desiredText;
    const int type = static_cast<int>(mEngine->Module().mTypeId);
    const int minutes = UpdateMinutes();
    if (!mAppIF->IsManufacturingMode()) {
        QString question = (mChain.ItemCount() > 0 || !same)
            ? QCoreApplication::translate("ModuleSession", "<p>Are you sure you want to update Converter firmware?<p>This may take up to %1 minutes to complete. Do not unplug Converter during this operation.")
            : QCoreApplication::translate("ModuleSession", "<p>Your converter appears to be up to date. Update anyway?<p>This may take up to %1 minutes to complete. Do not unplug Converter during this operation.");
        question = question.arg(minutes);
        QString older;
        if (UpdateIsDowngrade(&older))
            question += QStringLiteral("<p>") + older;
        if (!confirm || !confirm(question))
            return;
    }
    mChain.SetForced(true);
    CountPendingUpdates(&count);
    mChain.SetItemCount(count);
    if (mChain.ItemCount() == 0 || mChain.InProgress()) {
        mChain.MarkFailed();
        return;
    }
    // The chain's hold on the link: what started while the question was
    // open (a pass) keeps it.
    LinkOwner::Lease chainLease = mLinkOwner->ForUpdateChain();
    if (!chainLease) {
        if (!chainLease.Refusal().isEmpty())
            ShowStatus(chainLease.Refusal());
        mChain.MarkFailed();
        return;
    }
    QString serial;
    mEngine->GetSerialNumber(serial);
    if (recovering && serial.isEmpty())
        serial = RecoverySerial();
    // The claim keeps other Calyx processes off the module until the chain
    // has ended, across its reboot.
    qint64 holder = 0;
    QString unclaimed;
    if (!mUpdateClaim.Acquire(serial, &holder, &unclaimed)) {
        const QString refusal = holder != 0 ? UnavailablePorts::UnderUpdateText(serial, holder) : unclaimed;
        ShowStatus(refusal);
        emit PostUpdateProgressMessage(refusal, 0);
        mChain.Fail(EngineStatus::kFailure);
        return;
    }
    if (mLocator)
        mLocator->UpdateRunning(true);
    {
        QMutexLocker lock(&mSharedMutex);
        mUpdateSerialNumber = serial;
        mFinalUpdateMessage.clear();
    }
    mChainLease = std::move(chainLease);
    mCancel = false;
    mSeekUpdatedModule = false;
    mUpdatePort = mAppIF->SerialLink().OpenPortNumber();
    const QString updatePath = mAppIF->SerialLink().PortPath(mUpdatePort);
    mUpdateClaim.RecordPlace(mUpdatePort, updatePath, UpdateClaim::UsbPathOf(updatePath));
    {
        QMutexLocker lock(&mSharedMutex);
        mBusyUpdatePort.clear();
    }
    mUpdateStartTexts = CurrentReleaseTexts();
    mUpdateStartHeader = DeviceHeader();
    if (type != 0 || recovering)
        WriteRecoveryRecord(serial);
    mChain.SetInProgress(true);
    emit UpdateStarted();

    mUpdateThreadIndex = 0;
    mChain.SetVerifyAtEnd(type != 0 || recovering);
    if (type == 0 && !recovering) {
        mChain.SetManufacturingStep(1);
        mUpdateThreadQueue = {mStages[kStageApplication], mStages[kStageCleanup]};
    } else {
        mChain.SetManufacturingStep(3);
        mUpdateThreadQueue.assign(mStages.begin(), mStages.end());
    }
    mUpdateThreadQueue.front()->start();
}

void ModuleSession::PostThreadDone()
{
    if (mUpdateThreadQueue.empty())
        return;
    ++mUpdateThreadIndex;
    if (mUpdateThreadIndex < static_cast<int>(mUpdateThreadQueue.size()) && !mShuttingDown) {
        mUpdateThreadQueue[static_cast<size_t>(mUpdateThreadIndex)]->start();
        return;
    }
    mUpdateThreadQueue.clear();
    mChainLease.Release();
    mUpdateClaim.Release();
    if (mLastUpdateSucceeded)
        RemoveRecoveryRecord();
    // The module of a failed update may come back by itself (or answer
    // again): discovery looks for it until it is back or the user picks one.
    mSeekUpdatedModule = !mLastUpdateSucceeded && !mShuttingDown;
    if (mLocator)
        mLocator->UpdateRunning(false);
    // The pass the chain's end asked for (or one asked for meanwhile).
    if (mLinkOwner->TakeDeferredPass())
        StartDiscovery();
    emit UpdateChainFinished(mLastUpdateSucceeded, FinalUpdateMessage());
}

void ModuleSession::ResetUpdateProgress(int progressMode)
{
    mProgressMode = progressMode;
    mProgressTarget = 0;
    emit ProgressReset(progressMode);
}

int ModuleSession::UpdateTimerTarget(int currentValue, int maximum)
{
    if (mProgressMode == kProgressIdle || UpdateSerialNumber() != LastConnectedSerialNumber())
        return currentValue;
    if (mProgressMode == kProgressEngine && IsConnected())
        mProgressTarget = static_cast<int>(maximum * mEngine->GetProgress());
    return mProgressTarget > currentValue ? mProgressTarget : currentValue;
}

