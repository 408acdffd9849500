#include "app/ModuleRegisters.h"

#include "app/InputChecks.h"
#include "app/ModuleAnswerState.h"
#include "app/SessionSink.h"
#include "catalog/CatalogNames.h"
#include "engine/CCmdEngine.h"
#include "engine/StatusCodes.h"
#include "link/CSerialIF.h"
#include "link/Log.h"
#include "threads/StatusReadThread.h"

#include <QTimer>

#include <algorithm>

ModuleRegisters::ModuleRegisters(LinkOwner& link, CCmdEngine& engine, CSerialIF& serial,
                                 const ModuleAnswerState& answer, SessionSink& sink, QObject* parent)
    : QObject(parent)
    , mLink(link)
    , mEngine(engine)
    , mSerial(serial)
    , mAnswer(answer)
    , mSink(sink)
    , mThread(new StatusReadThread(this))
{
    connect(mThread, &QThread::finished, this, &ModuleRegisters::OnReadFinished);
}

ModuleRegisters::~ModuleRegisters()
{
    Stop();
}

void ModuleRegisters::Stop()
{
    // No events are served here: the read's finished() dies with this object.
    mStopped = true;
    mThread->wait();
}

bool ModuleRegisters::Connected() const
{
    return mEngine.IsConnected();
}

LinkOwner::Lease ModuleRegisters::LeaseToAsk()
{
    LinkOwner::Lease lease = mSink.ActionLease(mLink);
    if (!lease)
        return lease;
    if (mAnswer.NotAnswering()) {
        mSink.ShowStatus(mAnswer.RefusalText());
        return {};
    }
    return lease;
}

int ModuleRegisters::CountOfModuleType(int moduleType)
{
    switch (moduleType) {
    case CatalogNames::kTypeKite3G: return 15;
    case CatalogNames::kTypeMoth2: return 48;
    case CatalogNames::kTypeKite3D: return 16;
    default: return 0;
    }
}

int ModuleRegisters::Count() const
{
    return CountOfModuleType(static_cast<int>(mEngine.Module().mTypeId));
}

int ModuleRegisters::Read(int count)
{
    const LinkOwner::Lease lease = LeaseToAsk();
    if (!lease)
        return EngineStatus::kNotConnected;
    count = std::clamp(count, 0, kStatusRegisterCount);
    if (count == 0)
        return 0;
    const int r = lease.Engine().ReadDeviceMemory(kStatusInterface, kStatusDevice, 0, mValues.data(), count);
    if (Connected())
        mSink.ShowAnswerChange(mSink.RecordStatusRead(r));
    if (r == 0)
        emit StatusRegistersRead();
    return r;
}

bool ModuleRegisters::Tick(int moduleType)
{
    if (!Connected())
        return false;
    const LinkOwner::Lease lease = mLink.ForAction();
    if (!lease)
        return false;
    const int count = CountOfModuleType(moduleType);
    // The page draws what the mirror holds; a module that does not answer is
    // not asked (its page shows no status).
    if (mFresh)
        mFresh = false; // read with the settings when the module answered again
    else if (count > 0 && !mAnswer.NotAnswering())
        mSink.ShowAnswerChange(mSink.RecordStatusRead(
            lease.Engine().ReadDeviceMemory(kStatusInterface, kStatusDevice, 0, mValues.data(), count)));
    emit StatusRegistersRead();
    return true;
}

bool ModuleRegisters::ReadPending() const
{
    return mThread->isRunning() || mDropped;
}

bool ModuleRegisters::StartRead(int moduleType)
{
    // A read taken back counts as pending until its end has been delivered.
    if (mStopped || !Connected() || ReadPending())
        return false;
    const int count = CountOfModuleType(moduleType);
    if (count <= 0)
        return false;
    LinkOwner::Lease lease = mLink.ForStatusRead([this] {
        mSerial.InterruptWaits();
        mThread->wait();
        mSerial.ResumeWaits();
        // finished() is still queued: its result must not reach the module
        // description or the page.
        mDropped = true;
    });
    if (!lease)
        return false;
    mReadLease = std::move(lease);
    mReadModuleType = moduleType;
    mFresh = false;
    // While the module does not answer, the read that finds it answering
    // again also reads its settings, so that the page comes back without an
    // exchange on this thread.
    mThread->Prepare(&mEngine, &mSerial, count, kStatusReadTimeoutMs, mAnswer.NotAnswering());
    mThread->start();
    return true;
}

void ModuleRegisters::OnReadFinished()
{
    mReadLease.Release();
    if (mDropped) {
        mDropped = false;
        return;
    }
    if (!Connected() || mStopped)
        return;
    int r = mThread->Result();
    // A configuration read that times out or stays busy: still not answering.
    if (r == 0 && mThread->ReadConfiguration() && ModuleAnswerState::MeansNotAnswering(mThread->ConfigurationResult()))
        r = mThread->ConfigurationResult();
    const ModuleAnswerState::Change change = mSink.RecordStatusRead(r);
    // Good reads of a module not yet found answering again show nothing.
    if (r == 0 && !mAnswer.NotAnswering()) {
        const auto& regs = mThread->Registers();
        std::copy(regs.begin(), regs.begin() + mThread->Count(), mValues.begin());
        emit StatusRegistersRead();
    }
    if (change == ModuleAnswerState::Change::AnsweringAgain && mThread->ReadConfiguration()) {
        mFresh = true;
        emit ConfigurationReadInBackground(mThread->ConfigurationResult());
    }
    mSink.ShowAnswerChange(change);
    emit StatusReadFinished(r == 0);
    // A module that does not answer is asked again soon, so that its page
    // comes back quickly once it answers.
    if (mAnswer.NotAnswering()) {
        const int moduleType = mReadModuleType;
        QTimer::singleShot(kNotAnsweringRetryMs, this, [this, moduleType] {
            if (mAnswer.NotAnswering())
                StartRead(moduleType);
        });
    }
}

int ModuleRegisters::Poke(const QString& addressText, const QString& valueText)
{
    unsigned address = 0, value = 0;
    if (!InputChecks::RegisterWriteProblem(addressText, valueText, &address, &value).isEmpty() || !Connected())
        return kInvalidRegisterInput;
    const LinkOwner::Lease lease = LeaseToAsk();
    if (!lease)
        return EngineStatus::kNotConnected;
    const int r = lease.Engine().WriteRegister(kStatusInterface, kStatusDevice, address, static_cast<unsigned char>(value));
    mSink.RecordExchange(r);
    return r;
}

QString ModuleRegisters::PokeProblem(const QString& addressText, const QString& valueText) const
{
    const QString problem = InputChecks::RegisterWriteProblem(addressText, valueText);
    if (!problem.isEmpty())
        return problem;
    return Connected() ? QString() : tr("Nothing was written: no module is connected.");
}
