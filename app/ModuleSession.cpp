#include "app/ModuleSession.h"

#include "app/DataConfigAdvice.h"
#include "app/InputChecks.h"
#include "app/ModuleIdentity.h"
#include "app/ModuleLink.h"
#include "app/ModuleRegisters.h"
#include "app/ModuleRelease.h"
#include "app/ModuleSettings.h"
#include "app/UpdateChain.h"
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

    mLinkOwner = std::make_unique<LinkOwner>(mEngine);
    SessionSink& sink = *this;
    mSettings = std::make_unique<ModuleSettings>(*mLinkOwner, *mEngine, mAnswer, sink);
    mRegisters = std::make_unique<ModuleRegisters>(*mLinkOwner, *mEngine, mAppIF->SerialLink(), mAnswer, sink);
    mIdentity = std::make_unique<ModuleIdentity>(*mLinkOwner, *mEngine, mAnswer, sink);
    mRelease = std::make_unique<ModuleRelease>(*mEngine, *mAppIF, *mModuleTypes);
    UpdateChain::Connection connection;
    connection.close = [this] { CloseModuleLink(); };
    connection.connectedSerial = [this] { return LastConnectedSerialNumber(); };
    mChain = std::make_unique<UpdateChain>(*mLinkOwner, *mAppIF, *mEngine, *mRelease, mAnswer, sink, connection);
    connect(mRegisters.get(), &ModuleRegisters::ConfigurationReadInBackground, mSettings.get(),
            &ModuleSettings::TakeConfigurationReadInBackground);
    mActions = std::make_unique<ActionRunner>(*mLinkOwner);
    connect(mActions.get(), &ActionRunner::Finished, this, &ModuleSession::OnActionFinished);
    WireTimeline();
}

void ModuleSession::BeginShutdown()
{
    mShuttingDown = true;
    mChain->BeginShutdown();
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
    mChain.reset();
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
    mChain->WaitForStages();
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
    QMutexLocker lock(&mSerialMutex);
    return mLastConnectedSerialNumber;
}

void ModuleSession::SetLastConnectedSerialNumber(const QString& serial)
{
    QMutexLocker lock(&mSerialMutex);
    mLastConnectedSerialNumber = serial;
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
        text = !link->LastOpenErrorText().isEmpty()
            ? QCoreApplication::translate("ModuleSession", "No Device: %1").arg(link->LastOpenErrorText())
            : PortFailureKindOf(link->LastOpenError()) == PortFailureKind::Busy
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
    mChain->SetLocator(locator);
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
        serial = mRelease->RecoverySerial();
    bool changed = false;
    {
        QMutexLocker lock(&mSerialMutex);
        changed = serial != mLastConnectedSerialNumber;
        mLastConnectedSerialNumber = serial;
    }
    if (changed)
        mChain->ClearProgressMessage();
    emit ModuleIdentified();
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
            if (mChain->Cancelled())
                return;
        return;
    }
    DoOnModuleTypeKnown();
}

void ModuleSession::NameRecoveryModel(int type)
{
    mRelease->SetRecoveryModel(type);
    if (IsConnected())
        mChain->ModuleTypeKnown(mRelease->SelectForModule());
}

void ModuleSession::DoOnModuleTypeKnown()
{
    mChain->ModuleTypeKnown(mRelease->SelectForModule());
    mSettings->RebuildForModuleType();
}
