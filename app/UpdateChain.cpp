#include "app/UpdateChain.h"

#include "app/ModuleAnswerState.h"
#include "app/ModuleHistory.h"
#include "app/ModuleLocator.h"
#include "app/ModuleRelease.h"
#include "app/RecoveryRecord.h"
#include "app/SessionSink.h"
#include "app/UnavailablePorts.h"
#include "app/UpdatePreflight.h"
#include "catalog/CatalogNames.h"
#include "engine/AppServices.h"
#include "engine/CCmdEngine.h"
#include "engine/RunMode.h"
#include "engine/StatusCodes.h"
#include "link/Log.h"
#include "model/VersionText.h"
#include "threads/UpdateThreads.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutexLocker>
#include <QTimer>

UpdateChain::UpdateChain(LinkOwner& link, AppServices& services, CCmdEngine& engine, ModuleRelease& release,
                         const ModuleAnswerState& answer, SessionSink& sink, Connection connection, QObject* parent)
    : QObject(parent)
    , mLink(link)
    , mServices(services)
    , mEngine(engine)
    , mRelease(release)
    , mAnswer(answer)
    , mSink(sink)
    , mConnection(std::move(connection))
{
    Q_ASSERT(!mConnection.isNull());
    UpdateChainHost* host = this;
    mReconnectThread = new ReconnectThread(host, this);
    mStages = {new UpdateCNCAppThread(host, this), mReconnectThread, new SetConfigHeaderThread(host, this),
               new UpdateFPGAThread(host, this), new UpdateCleanupThread(host, this)};
    for (UpdateStageThread* t : mStages)
        WireStage(t);
}

UpdateChain::~UpdateChain()
{
    BeginShutdown();
    WaitForStages();
}

void UpdateChain::WireStage(UpdateStageThread* thread)
{
    connect(thread, &UpdateStageThread::PostAppStatusMessage, this, [this](const QString& text) { mSink.ShowStatus(text); });
    connect(thread, &UpdateStageThread::PostUpdateProgressMessage, this, &UpdateChain::PostUpdateProgressMessage);
    connect(thread, &UpdateStageThread::ResetUpdateProgress, this, &UpdateChain::ResetUpdateProgress);
    connect(thread, &QThread::finished, this, &UpdateChain::StageDone);
}

void UpdateChain::BeginShutdown()
{
    mShuttingDown = true;
    mCancel = true;
}

void UpdateChain::WaitForStages()
{
    // A stage that waits for the session's thread gives up on the cancel flag.
    for (UpdateStageThread* t : mStages)
        t->wait();
}

void UpdateChain::SetReconnectWait(int checks, int intervalMs)
{
    mReconnectThread->SetWait(checks, intervalMs);
}

// ---------------------------------------------------------------------------
// What the stages read

QString UpdateChain::BaseDirectory() const
{
    return mServices.GetBaseDirectory();
}

CAssemblyInfo UpdateChain::UpdateRelease() const
{
    return mRelease.Chosen();
}

bool UpdateChain::ManufacturingRunMode() const
{
    return IsManufacturingRunMode();
}

QString UpdateChain::UpdateSerialNumber() const
{
    QMutexLocker lock(&mMutex);
    return mUpdateSerialNumber;
}

QString UpdateChain::FinalUpdateMessage() const
{
    QMutexLocker lock(&mMutex);
    return mFinalUpdateMessage;
}

void UpdateChain::SetFinalUpdateMessage(const QString& message, bool succeeded)
{
    QMutexLocker lock(&mMutex);
    mFinalUpdateMessage = message;
    mLastUpdateSucceeded = succeeded;
}

QString UpdateChain::BusyUpdatePort() const
{
    QMutexLocker lock(&mMutex);
    return mBusyUpdatePort;
}

// ---------------------------------------------------------------------------
// The update tab

UpdateTexts UpdateChain::CurrentReleaseTexts() const
{
    const bool connected = mEngine.IsConnected();
    return UpdateTabText::Versions(mRelease.Current(), connected, connected ? mRelease.Installed() : CVersion::None());
}

UpdateTexts UpdateChain::ReleaseTexts() const
{
    return Running() ? mStartTexts : CurrentReleaseTexts();
}

QString UpdateChain::DeviceHeader() const
{
    if (Running())
        return mStartHeader;
    const bool connected = mEngine.IsConnected();
    return UpdateTabText::DeviceHeader(connected, connected ? mRelease.Installed() : CVersion::None(),
                                       connected ? mEngine.Module().mSerialNumber : QString());
}

void UpdateChain::PostManufacturingPrompt()
{
    // The stages own the module description while the chain runs; the chain
    // ends with its own message.
    if (!IsManufacturingRunMode() || !mEngine.IsConnected() || Running())
        return;
    const UpdateTabText::ManufacturingPrompt prompt =
        UpdateTabText::ManufacturingPromptFor(mEngine.Module(), mState.ManufacturingStep());
    mState.SetManufacturingStep(prompt.step);
    if (!prompt.text.isEmpty())
        emit PostUpdateProgressMessage(prompt.text, 0);
}

void UpdateChain::PostUpdateNote()
{
    if (Running())
        return;
    QString note;
    const QString final = FinalUpdateMessage();
    if (!final.isEmpty()) {
        // A failed chain's message says what its module holds now, once it
        // is known again (another module shown: the message stays as it is).
        if (mLastUpdateSucceeded)
            return;
        UpdateTabText::HeldAfterFailure held = UpdateTabText::HeldAfterFailure::Release;
        const UpdateTexts texts = CurrentReleaseTexts();
        if (!mEngine.IsConnected())
            held = UpdateTabText::HeldAfterFailure::NotBack;
        else if (!ModuleUnderUpdateIsBack())
            return;
        else if (mRelease.NeedsRecovery())
            held = UpdateTabText::HeldAfterFailure::NoApplication;
        else if (texts.installed != texts.desired)
            held = UpdateTabText::HeldAfterFailure::OtherRelease;
        note = final + QLatin1Char(' ') + UpdateTabText::AfterFailure(UpdateSerialNumber(), held, texts, false);
    } else if (const RecoveryNeed need = mRelease.Need(); need.Needed()) {
        // A module that runs its application is taken as its own type.
        const int type = need.kind == RecoveryNeed::Kind::NoApplication ? mRelease.RecoveryModuleType()
                                                                        : static_cast<int>(mEngine.Module().mTypeId);
        note = UpdateTabText::RecoveryNote(need.ReasonText(), type, mRelease.Current());
    }
    if (note.isEmpty() || note == mPostedNote)
        return;
    mPostedNote = note;
    emit PostUpdateProgressMessage(note, 0);
}

UpdateTexts UpdateChain::FillUpdateTab()
{
    const UpdateTexts texts = ReleaseTexts();
    PostManufacturingPrompt();
    PostUpdateNote();
    return texts;
}

// ---------------------------------------------------------------------------
// Start

void UpdateChain::Refuse(const QString& text, int engineCode)
{
    mSink.ShowStatus(text);
    emit PostUpdateProgressMessage(text, 0);
    mState.Fail(engineCode);
}

void UpdateChain::StartFirmwareUpdate(const QString& installedText, const QString& desiredText,
                                      const ConfirmFn& confirm)
{
    if (!mSink.ActionLease(mLink))
        return;
    if (mAnswer.NotAnswering()) {
        mSink.ShowStatus(mAnswer.RefusalText());
        return;
    }
    if (!mEngine.IsConnected()) {
        mSink.ShowStatus(QCoreApplication::translate("UpdateChain", "Not Connected"));
        mState.Fail(EngineStatus::kNotConnected);
        return;
    }
    // A module in safe boot tells no type: it is written to only as the
    // type its proven record, or the user, names.
    if (mRelease.NeedsRecovery() && mRelease.RecoveryModuleType() == 0 && !IsManufacturingRunMode()) {
        Refuse(UpdateTabText::ChooseTypeFirst(mRelease.Match().CandidateSerials()), EngineStatus::kNoReleaseSelected);
        return;
    }
    if (!mRelease.Current()) {
        mSink.ShowStatus(QCoreApplication::translate("UpdateChain", "A Release Version must be selected!"));
        mState.Fail(EngineStatus::kNoReleaseSelected);
        return;
    }
    // A module that needs recovery gets the whole release, as a module of
    // the type it is taken for.
    const bool recovering = mRelease.NeedsRecovery() && mRelease.RecoveryModuleType() > 0;
    const int type = static_cast<int>(mEngine.Module().mTypeId);
    // Every file the chain may send is checked before anything is sent.
    const QString refusal =
        UpdatePreflight::Check(mServices, *mRelease.Current(), mEngine.Module(), type == 0 && !recovering);
    if (!refusal.isEmpty()) {
        Refuse(refusal, EngineStatus::kFileError);
        return;
    }
    mState.ClearFailure();
    // A module whose update was cut short after its application had started
    // is given only what it lacks: it already runs the release's application.
    const bool resume = Resumable(recovering, type);
    int count = 0;
    mRelease.CountPendingUpdates(&count, !resume);
    mState.SetItemCount(count);
    if (!mServices.IsManufacturingMode()) {
        QString older;
        mRelease.IsDowngrade(&older);
        const bool upToDate = mState.ItemCount() == 0 && installedText == desiredText;
        if (!confirm || !confirm(UpdateTabText::UpdateQuestion(upToDate, mRelease.UpdateMinutes(), older)))
            return;
    }
    mState.SetForced(!resume);
    if (!resume)
        mRelease.CountPendingUpdates(&count, true);
    mState.SetItemCount(count);
    if (mState.ItemCount() == 0 || mState.InProgress()) {
        mState.MarkFailed();
        return;
    }
    // The chain's hold on the link: what started while the question was
    // open (a pass) keeps it.
    LinkOwner::Lease lease = mLink.ForUpdateChain();
    if (!lease) {
        if (!lease.Refusal().isEmpty())
            mSink.ShowStatus(lease.Refusal());
        mState.MarkFailed();
        return;
    }
    QString serial;
    mEngine.GetSerialNumber(serial);
    if (recovering && serial.isEmpty())
        serial = mRelease.RecoverySerial();
    // The claim keeps other Calyx processes off the module until the chain
    // has ended, across its reboot.
    qint64 holder = 0;
    QString unclaimed;
    if (!mClaim.Acquire(serial, &holder, &unclaimed)) {
        Refuse(holder != 0 ? UnavailablePorts::UnderUpdateText(serial, holder) : unclaimed, EngineStatus::kFailure);
        return;
    }
    mUpdatePort = mServices.SerialLink().OpenPortNumber();
    const QString updatePath = mServices.SerialLink().PortPath(mUpdatePort);
    mStartCues = mRelease.ConnectedCues();
    mTypeGiven = recovering ? mRelease.RecoveryModuleType() : type;
    {
        QMutexLocker lock(&mMutex);
        mUpdateSerialNumber = serial;
        mFinalUpdateMessage.clear();
        mBusyUpdatePort.clear();
        mOtherModuleText.clear();
    }
    mPostedNote.clear();
    mStartTexts = CurrentReleaseTexts();
    mStartHeader = DeviceHeader();
    // Without its record a module cut off in safe boot could not be told
    // apart afterwards: no record, no update (unless the user says so).
    if (type != 0 || recovering) {
        QString error;
        if (!WriteRecoveryRecord(serial, recovering, &error) && !mWithoutRecord) {
            mClaim.Release();
            Refuse(UpdateTabText::RecordNotWritten(error), EngineStatus::kFileError);
            return;
        }
    }
    mClaim.RecordPlace(mUpdatePort, updatePath, UpdateClaim::UsbPathOf(updatePath));
    if (mLocator)
        mLocator->UpdateRunning(true);
    mLease = std::move(lease);
    mCancel = false;
    mSeekUpdatedModule = false;
    mState.SetApplicationSent(false);
    mState.SetInProgress(true);
    emit UpdateStarted();

    mQueueIndex = 0;
    mState.SetVerifyAtEnd(type != 0 || recovering);
    if (type == 0 && !recovering) {
        mState.SetManufacturingStep(1);
        mQueue = {mStages[kStageApplication], mStages[kStageCleanup]};
    } else if (resume) {
        mState.SetManufacturingStep(3);
        mQueue = {mStages[kStageConfiguration], mStages[kStageFpga], mStages[kStageCleanup]};
    } else {
        mState.SetManufacturingStep(3);
        mQueue.assign(mStages.begin(), mStages.end());
    }
    mQueue.front()->start();
}

bool UpdateChain::Resumable(bool recovering, int type) const
{
    if (mSendEverything || recovering || type == 0 || !mRelease.Current())
        return false;
    const CModuleInfo& module = mEngine.Module();
    return module.mRunState == CModuleInfo::kRunApplication && mRelease.Need().Needed() &&
           module.mCncApp.mVersion == mRelease.Current()->mCncApp.mVersion;
}

bool UpdateChain::WriteRecoveryRecord(const QString& serial, bool recovering, QString* error)
{
    RecoveryRecord record;
    record.serial = serial;
    record.type = mTypeGiven;
    const std::optional<RecoveryRecord> taken = mRelease.Record();
    record.assembly = recovering && taken ? taken->assembly : mEngine.Module().mBoardAssembly;
    record.fromRelease = mStartTexts.installed;
    record.toRelease = mRelease.Current() ? VersionText(mRelease.Current()->mRelease) : QString();
    record.port = mStartCues.port;
    record.device = mStartCues.device;
    record.usbPath = mStartCues.usbPath;
    record.usbVendor = mStartCues.usbVendor;
    record.usbProduct = mStartCues.usbProduct;
    record.usbSerial = mStartCues.usbSerial;
    record.safeBoot = mStartCues.safeBoot;
    record.time = QDateTime::currentDateTimeUtc();
    // The record a recovered module was matched to may be another port's,
    // and the module's own record of an earlier run another file.
    mMatchedRecord = recovering ? taken : mRelease.UnfinishedRecord();
    mWrittenRecord.reset();
    if (record.device.isEmpty() || record.type <= 0)
        return true;
    if (RecoveryRecords::Write(record, error)) {
        mWrittenRecord = record;
        return true;
    }
    qCWarning(lcApp).noquote() << "recovery record not written:" << (error ? *error : QString());
    return false;
}

void UpdateChain::RemoveRecoveryRecord()
{
    if (mWrittenRecord)
        RecoveryRecords::Remove(*mWrittenRecord);
    mWrittenRecord.reset();
    if (mMatchedRecord)
        RecoveryRecords::Remove(*mMatchedRecord);
    mMatchedRecord.reset();
}

// ---------------------------------------------------------------------------
// The stages one after the other, and the end

void UpdateChain::StageDone()
{
    if (mQueue.empty())
        return;
    ++mQueueIndex;
    if (mQueueIndex < static_cast<int>(mQueue.size()) && !mShuttingDown) {
        mQueue[static_cast<size_t>(mQueueIndex)]->start();
        return;
    }
    mQueue.clear();
    mLease.Release();
    mClaim.Release();
    const bool succeeded = mLastUpdateSucceeded;
    if (succeeded)
        RemoveRecoveryRecord();
    // The module of a failed update may come back by itself (or answer
    // again): discovery looks for it until it is back or the user picks one.
    mSeekUpdatedModule = !succeeded && !mShuttingDown;
    if (mLocator)
        mLocator->UpdateRunning(false);
    // The pass the chain's end asked for (or one asked for meanwhile).
    if (mLink.TakeDeferredPass())
        StartDiscovery();
    const QString message = FinalUpdateMessage();
    RecordHistory(succeeded, message);
    emit UpdateChainFinished(succeeded, message);
}

void UpdateChain::RecordHistory(bool succeeded, const QString& message)
{
    HistoryRecord r;
    r.serial = UpdateSerialNumber();
    // A recovered module may not tell its type yet: it is the type it was given.
    r.model = CatalogNames::ModuleTypeName(mTypeGiven > 0 ? mTypeGiven : static_cast<int>(mEngine.Module().mTypeId));
    r.port = mUpdatePort;
    r.action = QStringLiteral("update");
    r.from = mStartTexts.installed;
    r.to = mStartTexts.desired;
    r.result = succeeded ? QStringLiteral("succeeded")
                         : (LastUpdateError() == EngineStatus::kUpdateCancelled ? QStringLiteral("cancelled")
                                                                                : QStringLiteral("failed"));
    r.message = message;
    ModuleHistory::Append(r);
}

void UpdateChain::ResetUpdateProgress(int progressMode)
{
    mProgressMode = progressMode;
    mProgressTarget = 0;
    emit ProgressReset(progressMode);
}

int UpdateChain::UpdateTimerTarget(int currentValue, int maximum)
{
    if (mProgressMode == kProgressIdle || UpdateSerialNumber() != LastConnectedSerialNumber())
        return currentValue;
    if (mProgressMode == kProgressEngine && mEngine.IsConnected())
        mProgressTarget = static_cast<int>(maximum * mEngine.GetProgress());
    return mProgressTarget > currentValue ? mProgressTarget : currentValue;
}

// ---------------------------------------------------------------------------
// Across the module's reboot

void UpdateChain::StartDiscovery()
{
    if (mLocator && !mShuttingDown)
        mLocator->LocateModule();
}

void UpdateChain::ReleaseLinkForReconnect()
{
    if (mLink.ReleaseForReconnect())
        StartDiscovery();
}

bool UpdateChain::TakeLinkBackAfterReconnect()
{
    const auto moduleIsBack = [this] {
        // Not while a pass is asked for: it may still connect another module.
        if ((mLocator && mLocator->Locating()) || !mEngine.IsConnected())
            return false;
        return ConnectedIsModuleUnderUpdate();
    };
    return mLink.TakeBackAfterReconnect(moduleIsBack, [this] { mState.SetReconnectInProgress(false); });
}

bool UpdateChain::ConnectedIsModuleUnderUpdate() const
{
    if (!mEngine.IsConnected())
        return false;
    const PortCues now = mRelease.ConnectedCues();
    // Its USB device presents another serial string: another module.
    if (!mStartCues.usbSerial.isEmpty() && !now.usbSerial.isEmpty() && now.usbSerial != mStartCues.usbSerial)
        return false;
    if (now.inSafeBoot) {
        // A module in safe boot tells no serial number: only its USB serial
        // string proves it is the one under update.
        return !mStartCues.usbSerial.isEmpty() && now.usbSerial == mStartCues.usbSerial;
    }
    const QString serial = UpdateSerialNumber();
    if (!serial.isEmpty())
        return now.serial == serial;
    // Told none at the start: the module given the application on that
    // port, of the type it was given (a type it reports is not another).
    const int reported = static_cast<int>(mEngine.Module().mTypeId);
    return now.port == mUpdatePort && (reported == 0 || mTypeGiven == 0 || reported == mTypeGiven);
}

void UpdateChain::NoteOtherModule(int port, const QString& serial, bool inSafeBoot)
{
    if (!mState.ReconnectInProgress())
        return;
    const QString text = UpdateTabText::OtherModuleAnswered(port, mServices.SerialLink().PortPath(port),
                                                            inSafeBoot ? QString() : serial, QString(),
                                                            UpdateSerialNumber());
    QMutexLocker lock(&mMutex);
    mOtherModuleText = text;
}

QString UpdateChain::ReconnectMismatch() const
{
    if (!mEngine.IsConnected()) {
        QMutexLocker lock(&mMutex);
        return mOtherModuleText;
    }
    if (ConnectedIsModuleUnderUpdate())
        return QString();
    const PortCues now = mRelease.ConnectedCues();
    const QString expected = UpdateSerialNumber();
    const int reported = static_cast<int>(mEngine.Module().mTypeId);
    const QString typeName = reported != 0 ? CatalogNames::ModuleTypeName(reported) : QString();
    // The module named by the user came back on its port as another type
    // than the one whose application it was given.
    if (expected.isEmpty() && !now.inSafeBoot && now.port == mUpdatePort && reported != 0 && mTypeGiven != 0 &&
        reported != mTypeGiven)
        return UpdateTabText::CameBackAsOtherType(now.port, now.serial, typeName,
                                                  CatalogNames::ModuleTypeName(mTypeGiven));
    return UpdateTabText::OtherModuleAnswered(now.port, now.device, now.inSafeBoot ? QString() : now.serial, typeName,
                                              expected);
}

void UpdateChain::EndReconnectWait()
{
    mLink.EndReconnectWait([this] { mState.SetReconnectInProgress(false); });
}

bool UpdateChain::ModuleUnderUpdateIsBack() const
{
    if (ConnectedIsModuleUnderUpdate())
        return true;
    // In safe boot after its application was cut short: proven by its
    // record. After a whole application, a module in safe boot on the port
    // is more likely another one (only its USB serial string would say).
    const std::optional<RecoveryRecord> record = mRelease.Record();
    return mEngine.IsConnected() && mRelease.NeedsRecovery() && !mState.ApplicationSent() && record &&
           !UpdateSerialNumber().isEmpty() && record->serial == UpdateSerialNumber();
}

void UpdateChain::PassEnded(const PortOpenFailures& failures, bool anotherPassComing)
{
    if (!anotherPassComing && mState.ReconnectInProgress() && !ModuleUnderUpdateIsBack()) {
        // The module under update may be back on a port another program
        // holds (polling it at re-enumeration, or another Calyx looking at
        // it for an instant): try again while it is busy, or was during the pass.
        QString path = mServices.SerialLink().PortPath(mUpdatePort);
        bool busy = mUpdatePort >= 0 && !(mLocator && mLocator->PortHeldHere(mUpdatePort)) &&
                    PortHeldByAnotherProgram(path);
        for (const PortOpenFailure& f : failures)
            if (!busy && f.Kind() == PortFailureKind::Busy) {
                busy = true;
                path = f.path;
            }
        if (busy) {
            qCDebug(lcThreads) << "port under update busy:" << path;
            {
                QMutexLocker lock(&mMutex);
                mBusyUpdatePort = path;
            }
            QTimer::singleShot(kBusyPortRetryMs, this, [this] {
                if (mState.ReconnectInProgress())
                    StartDiscovery();
            });
        }
    }
    SeekUpdatedModuleLater();
}

void UpdateChain::SeekUpdatedModuleLater()
{
    if (!mSeekUpdatedModule)
        return;
    if (ModuleUnderUpdateIsBack()) {
        mSeekUpdatedModule = false;
        return;
    }
    // Another module is shown: the user has one to work with. A module that
    // is gone is found by the discovery its arrival starts.
    if (mEngine.IsConnected() || mUpdatePort < 0 || !QFile::exists(mServices.SerialLink().PortPath(mUpdatePort)))
        return;
    QTimer::singleShot(kSeekAfterFailedUpdateMs, this, [this] {
        if (mSeekUpdatedModule && !mEngine.IsConnected() && !mLink.Busy() && !mShuttingDown)
            StartDiscovery();
    });
}
