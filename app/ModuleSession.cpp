#include "app/ModuleSession.h"

#include "app/DataConfigAdvice.h"
#include "app/InputChecks.h"
#include "app/ReleaseDirection.h"
#include "app/UnavailablePorts.h"
#include "app/UpdatePreflight.h"
#include "catalog/CModuleTypes.h"
#include "catalog/CatalogNames.h"
#include "catalog/ReleaseSelection.h"
#include "config/CConfigBlockIF.h"
#include "config/ConfigBlocks.h"
#include "engine/CCmdEngine.h"
#include "engine/FailureText.h"
#include "engine/IdentityText.h"
#include "engine/RunMode.h"
#include "engine/StatusCodes.h"
#include "link/Log.h"
#include "threads/PortList.h"
#include "threads/StatusReadThread.h"
#include "threads/UpdateThreads.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSemaphore>
#include <QFile>
#include <QThread>
#include <QTimer>


namespace
{

QString Tr(const char* text)
{
    return QCoreApplication::translate("ModuleSession", text);
}

// " (cause in words)" after a message that ends in an engine code.
QString ErrorCause(int code)
{
    return QStringLiteral(" (%1)").arg(FailureText(code));
}

}

ModuleSession::ModuleSession(const QString& portPattern, const QString& baseDir, QObject* parent)
    : QObject(parent)
    , mAppIF(std::make_unique<AppServices>(portPattern))
{
    RegisterWorkerMetaTypes();
    mAppIF->SetBaseDirectory(baseDir);
    mAppIF->SetModuleTypeChangedHandler([this] { OnModuleTypeKnown(); });
    mAppIF->SetModuleIdentifiedHandler([this] { OnModuleIdentified(); });

    mStatusRead = new StatusReadThread(this);
    connect(mStatusRead, &QThread::finished, this, &ModuleSession::OnStatusReadFinished);

    mReconnectThread = new ReconnectThread(this, this);
    mStages = {new UpdateCNCAppThread(this, this), mReconnectThread, new SetConfigHeaderThread(this, this),
               new UpdateFPGAThread(this, this), new UpdateCleanupThread(this, this)};
    for (UpdateStageThread* t : mStages)
        WireStage(t);
    connect(mStages[kStageCleanup], &UpdateStageThread::StopUpdateTimer, this, &ModuleSession::StopUpdateTimer);
    connect(mStages[kStageCleanup], &UpdateStageThread::StartStatusTimer, this, &ModuleSession::StartStatusTimer);

    mModuleTypes = std::make_unique<CModuleTypes>(mAppIF->GetBaseDirectory());
    mEngine = std::make_unique<CCmdEngine>(mAppIF->GetSerialIF(), mAppIF.get(), mModuleTypes.get(), 0);
    mEngine->SetParamBlocks(&mParamBlocks);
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
    // A worker waiting for a module that does not answer gives up at once.
    mAppIF->SerialLink().InterruptWaits();
}

ModuleSession::~ModuleSession()
{
    BeginShutdown();
    WaitForWorkers();
    CloseModuleLink();
    // The engine must not reach the block once it is gone.
    DetachConfigBlock();
    mTimeline.Unwatch(&mEngine->Protocol().Recorder());
    mEngine.reset();
}

void ModuleSession::WaitForWorkers()
{
    // No events are served here: what the workers queued for this object
    // dies with it, and nothing reaches an owner that is going away. A stage
    // that waits for this thread gives up on the cancel flag. (The locator
    // has waited for its pass before.)
    mStatusRead->wait();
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
        StopStatusRead();
        mAnswer.Disconnected();
        mFreshSettings = false;
        mFreshRegisters = false;
    }
    mAppIF->ModuleDisconnected();
    mEngine->MarkDisconnected();
    mAppIF->GetSerialIF()->Close();
}

QString ModuleSession::ConnectToPort(int port)
{
    QString busy;
    if (LinkBusy(&busy)) {
        ShowStatus(busy);
        return busy;
    }
    return DoConnectToPort(port);
}

QString ModuleSession::DoConnectToPort(int port)
{
    StopStatusRead();
    mReconnect.BeginConnecting();
    const QString text = ConnectAndIdentify(port);
    mReconnect.EndConnecting();
    return text;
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
        // A module that answers until it is found otherwise (the page is
        // filled while it is identified).
        mAnswer.Connected(port);
        const int r = mEngine->Identify();
        mLastConnectResult = r;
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
    if (!IsConnected())
        mAnswer.Disconnected();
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
    QString why;
    if (mChain.InProgress() || !mUpdateThreadQueue.empty())
        why = QCoreApplication::translate("ModuleSession", "Changing Module data disabled during firmware update.");
    else if (mLocator)
        why = mLocator->LinkUseReason();
    if (reason)
        *reason = why;
    return !why.isEmpty();
}

bool ModuleSession::RefuseWhileBusy()
{
    StopStatusRead();
    QString reason;
    if (!LinkBusy(&reason))
        return false;
    ShowStatus(reason);
    return true;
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

void ModuleSession::DetachConfigBlock()
{
    if (mConfigBlock)
        mParamBlocks.Detach(mConfigBlock.get());
}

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
    DetachConfigBlock();
    mConfigBlock.reset();
    mConfigBlock.reset(ConfigBlocks::Create(static_cast<int>(mEngine->Module().mTypeId), 0, 0));
    if (mConfigBlock)
        mParamBlocks.Attach(mConfigBlock->mFpgaId, mConfigBlock->mBlockId, mConfigBlock.get());
    SelectModuleRelease();
    emit ConfigBlockReplaced();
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
    mReconnect.Reset();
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
    mUpdateClaim.Release();
    if (mLastUpdateSucceeded)
        RemoveRecoveryRecord();
    // The module of a failed update may come back by itself (or answer
    // again): discovery looks for it until it is back or the user picks one.
    mSeekUpdatedModule = !mLastUpdateSucceeded && !mShuttingDown;
    if (mLocator)
        mLocator->UpdateRunning(false);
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

// ---------------------------------------------------------------------------
// Identity

QString ModuleSession::WriteIdentity(IdentityText::Field field, const QString& text)
{
    StopStatusRead();
    QString busy;
    if (LinkBusy(&busy)) {
        ShowStatus(busy);
        return busy;
    }
    // Checked before anything is sent: the module keeps only what its field can hold.
    const QString problem = IdentityText::Problem(field, text);
    if (!problem.isEmpty())
        return problem;
    if (!IsConnected())
        return QString();
    if (mAnswer.NotAnswering())
        return mAnswer.RefusalText();
    CModuleInfo& module = mEngine->Module();
    QString* stored = nullptr;
    int (CCmdEngine::*write)(const QString&) = nullptr;
    const char* failure = nullptr;
    switch (field) {
    case IdentityText::Field::Name:
        stored = &module.mName;
        write = &CCmdEngine::SetModuleName;
        failure = QT_TRANSLATE_NOOP("ModuleSession", "Set Module Name failed with error %1");
        break;
    case IdentityText::Field::Assembly:
        stored = &module.mBoardAssembly;
        write = &CCmdEngine::SetBoardAssembly;
        failure = QT_TRANSLATE_NOOP("ModuleSession", "Set Assembly ID failed with error %1");
        break;
    case IdentityText::Field::Serial:
        stored = &module.mSerialNumber;
        write = &CCmdEngine::SetSerialNumber;
        failure = QT_TRANSLATE_NOOP("ModuleSession", "Set Serial ID failed with error %1");
        break;
    }
    const QString before = *stored;
    const int r = (mEngine.get()->*write)(text);
    ApplyAnswerChange(mAnswer.RecordExchange(r));
    const auto record = [&](const QString& message) {
        RecordHistory(QStringLiteral("identity"), before, text, r == 0, message);
    };
    if (r == 0) {
        record(IdentityText::FieldWord(field));
        return QString();
    }
    // The engine keeps the rejected text: show what the module holds (read
    // back, else the value read before the write).
    QString held;
    int readBack = -1;
    switch (field) {
    case IdentityText::Field::Name: readBack = mEngine->GetModuleName(held); break;
    case IdentityText::Field::Assembly: readBack = mEngine->Protocol().GetBoardAssembly(held); break;
    case IdentityText::Field::Serial: readBack = mEngine->GetSerialNumber(held); break;
    }
    *stored = readBack == 0 ? held : before;
    const QString message = Tr(failure).arg(r) + ErrorCause(r);
    record(message);
    return message;
}

QString ModuleSession::InfoSetModuleName(const QString& text)
{
    return WriteIdentity(IdentityText::Field::Name, text);
}

QString ModuleSession::InfoSetAssemblyId(const QString& text)
{
    return WriteIdentity(IdentityText::Field::Assembly, text);
}

QString ModuleSession::InfoSetSerialId(const QString& text)
{
    return WriteIdentity(IdentityText::Field::Serial, text);
}

int ModuleSession::ModuleTypeIdFromText(const QString& text)
{
    int type = 0;
    InputChecks::ModuleTypeFromText(text, &type);
    return type;
}

QString ModuleSession::InfoSetModuleTypeId(const QString& text)
{
    // Refused before anything is sent: text that names no type, or a number
    // outside the type range.
    int type = 0;
    if (!InputChecks::ModuleTypeFromText(text, &type))
        return QCoreApplication::translate("ModuleSession", "Invalid value for module type ID (%1)").arg(text);
    StopStatusRead();
    QString busy;
    if (LinkBusy(&busy)) {
        ShowStatus(busy);
        return busy;
    }
    if (mAnswer.NotAnswering())
        return mAnswer.RefusalText();
    if (!mCurrentRelease)
        return QCoreApplication::translate("ModuleSession", "No release assembly is available for the selected module type.");
    const QString before = CatalogNames::ModuleTypeName(static_cast<int>(mEngine->Module().mTypeId));
    const int r = mEngine->ConfigureModule(type, mCurrentRelease->mRelease);
    const QString message = r == 0 ? QString() : QCoreApplication::translate("ModuleSession", "Set Module Type ID command failed with error %1").arg(r) + ErrorCause(r);
    RecordHistory(QStringLiteral("identity"), before, CatalogNames::ModuleTypeName(type), r == 0,
                  r == 0 ? QStringLiteral("type") : message);
    return message;
}

// ---------------------------------------------------------------------------
// Status registers

int ModuleSession::StatusRegisterCount() const
{
    return StatusRegisterCountOfPage(static_cast<int>(mEngine->Module().mTypeId));
}

int ModuleSession::StatusRegisterCountOfPage(int pageType)
{
    switch (pageType) {
    case CatalogNames::kTypeKite3G: return 15;
    case CatalogNames::kTypeMoth2: return 48;
    case CatalogNames::kTypeKite3D: return 16;
    default: return 0;
    }
}

int ModuleSession::ReadStatusRegisters(int count)
{
    if (RefuseWhileBusy() || RefuseWhileNotAnswering())
        return EngineStatus::kNotConnected;
    count = std::clamp(count, 0, kStatusRegisterCount);
    if (count == 0)
        return 0;
    const int r = mEngine->ReadDeviceMemory(kStatusInterface, kStatusDevice, 0, mStatusRegisters.data(), count);
    if (IsConnected())
        ApplyAnswerChange(mAnswer.RecordStatusRead(r));
    if (r == 0)
        emit StatusRegistersRead();
    return r;
}

bool ModuleSession::StatusTick(int pageType)
{
    StopStatusRead();
    if (!IsConnected() || LinkBusy())
        return false;
    const int count = StatusRegisterCountOfPage(pageType);
    // The page draws what the mirror holds; a module that does not answer is
    // not asked (its page shows no status).
    if (mFreshRegisters)
        mFreshRegisters = false; // read with the settings when the module answered again
    else if (count > 0 && !mAnswer.NotAnswering())
        ApplyAnswerChange(mAnswer.RecordStatusRead(
            mEngine->ReadDeviceMemory(kStatusInterface, kStatusDevice, 0, mStatusRegisters.data(), count)));
    emit StatusRegistersRead();
    return true;
}

int ModuleSession::PokeRegister(const QString& addressText, const QString& valueText)
{
    unsigned address = 0, value = 0;
    if (!InputChecks::RegisterWriteProblem(addressText, valueText, &address, &value).isEmpty() || !IsConnected())
        return kInvalidRegisterInput;
    if (RefuseWhileBusy() || RefuseWhileNotAnswering())
        return EngineStatus::kNotConnected;
    const int r = mEngine->WriteRegister(kStatusInterface, kStatusDevice, address, static_cast<unsigned char>(value));
    ApplyAnswerChange(mAnswer.RecordExchange(r));
    return r;
}

QString ModuleSession::PokeRegisterProblem(const QString& addressText, const QString& valueText) const
{
    const QString problem = InputChecks::RegisterWriteProblem(addressText, valueText);
    if (!problem.isEmpty())
        return problem;
    return IsConnected() ? QString() : QCoreApplication::translate("ModuleSession", "Nothing was written: no module is connected.");
}
