// Status reads in the background and whether the module answers: a module
// that is silent, stays busy or trickles holds the status read's thread, never
// the owner's. One user of the link at a time: a status read runs only while
// no discovery pass, update or other read does, and every use of the link on
// the owner's thread first takes it back (the read is interrupted and its
// result dropped).
#include "app/ModuleSession.h"

#include "app/ModuleSettings.h"

#include "engine/CCmdEngine.h"
#include "engine/StatusCodes.h"
#include "link/Log.h"
#include "threads/StatusReadThread.h"

#include <QFile>
#include <QThread>
#include <QTimer>

bool ModuleSession::StatusReadPending() const
{
    return mStatusRead->isRunning() || mStatusReadDropped;
}

bool ModuleSession::StartStatusRead(int pageType)
{
    // A read taken back counts as pending until its end has been delivered.
    if (mShuttingDown || !IsConnected() || StatusReadPending())
        return false;
    const int count = StatusRegisterCountOfPage(pageType);
    if (count <= 0)
        return false;
    LinkOwner::Lease lease = mLinkOwner->ForStatusRead([this] {
        CPosixSerialIF& link = mAppIF->SerialLink();
        link.InterruptWaits();
        mStatusRead->wait();
        link.ResumeWaits();
        // finished() is still queued: its result must not reach the module
        // description or the page.
        mStatusReadDropped = true;
    });
    if (!lease)
        return false;
    mStatusLease = std::move(lease);
    mStatusReadPageType = pageType;
    mSettings->ForgetConfigurationReadInBackground();
    mFreshRegisters = false;
    // While the module does not answer, the read that finds it answering
    // again also reads its settings, so that the page comes back without an
    // exchange on this thread.
    mStatusRead->Prepare(mEngine.get(), &mAppIF->SerialLink(), count, kStatusReadTimeoutMs, mAnswer.NotAnswering());
    mStatusRead->start();
    return true;
}

void ModuleSession::StopStatusRead()
{
    if (QThread::currentThread() == thread())
        mLinkOwner->TakeBackStatusRead();
}

void ModuleSession::OnStatusReadFinished()
{
    mStatusLease.Release();
    if (mStatusReadDropped) {
        mStatusReadDropped = false;
        return;
    }
    if (!IsConnected() || mShuttingDown)
        return;
    int r = mStatusRead->Result();
    // A configuration read that times out or stays busy: still not answering.
    if (r == 0 && mStatusRead->ReadConfiguration()
        && ModuleAnswerState::MeansNotAnswering(mStatusRead->ConfigurationResult()))
        r = mStatusRead->ConfigurationResult();
    const ModuleAnswerState::Change change = mAnswer.RecordStatusRead(r);
    // Good reads of a module not yet found answering again show nothing.
    if (r == 0 && !mAnswer.NotAnswering()) {
        const auto& regs = mStatusRead->Registers();
        std::copy(regs.begin(), regs.begin() + mStatusRead->Count(), mStatusRegisters.begin());
        emit StatusRegistersRead();
    }
    if (change == ModuleAnswerState::Change::AnsweringAgain && mStatusRead->ReadConfiguration()) {
        mSettings->TakeConfigurationReadInBackground(mStatusRead->ConfigurationResult());
        mFreshRegisters = true;
    }
    ApplyAnswerChange(change);
    emit StatusReadFinished(r == 0);
    // A module that does not answer is asked again soon, so that its page
    // comes back quickly once it answers.
    if (mAnswer.NotAnswering()) {
        const int pageType = mStatusReadPageType;
        QTimer::singleShot(kNotAnsweringRetryMs, this, [this, pageType] {
            if (mAnswer.NotAnswering())
                StartStatusRead(pageType);
        });
    }
}

void ModuleSession::ApplyAnswerChange(ModuleAnswerState::Change change)
{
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
