/*
 * Keeps one verdict on whether the module on the link answers, and reports a Change only when that
 * verdict flips. RecordStatusRead and RecordExchange both end in Record, but the latter first
 * drops failures that say nothing about answering. Connected must come before either has an
 * effect, as Record ignores results while no port is set.
 */
#include "app/ModuleAnswerState.h"

#include "engine/FailureText.h"
#include "engine/StatusCodes.h"

#include <QCoreApplication>

void ModuleAnswerState::Connected(int port)
{
    mPort = port;
    mAnswering = true;
    mLastFailure = 0;
    mGoodReads = 0;
}

void ModuleAnswerState::Disconnected()
{
    mPort = -1;
    mAnswering = true;
    mLastFailure = 0;
    mGoodReads = 0;
}

ModuleAnswerState::Change ModuleAnswerState::RecordStatusRead(int engineCode)
{
    return Record(engineCode == EngineStatus::kOk, engineCode);
}

ModuleAnswerState::Change ModuleAnswerState::RecordExchange(int engineCode)
{
    if (engineCode != EngineStatus::kOk && !MeansNotAnswering(engineCode))
        return Change::None;
    return Record(engineCode == EngineStatus::kOk, engineCode);
}

ModuleAnswerState::Change ModuleAnswerState::Record(bool answered, int engineCode)
{
    if (mPort < 0)
        return Change::None;
    if (answered) {
        if (mAnswering)
            return Change::None;
        // Each failure starts the count over: while not answering, the results good, good,
        // time-out, good leave it at 1, and two more good ones are needed. Successful exchanges
        // count here as well as status reads.
        if (++mGoodReads < kGoodReadsToAnswerAgain)
            return Change::None;
        mAnswering = true;
        mLastFailure = 0;
        mGoodReads = 0;
        return Change::AnsweringAgain;
    }
    // Later failures update this too, so RefusalText gives the latest reason even though no Change
    // is returned for them.
    mLastFailure = engineCode;
    mGoodReads = 0;
    if (!mAnswering)
        return Change::None;
    mAnswering = false;
    return Change::StoppedAnswering;
}

QString ModuleAnswerState::RefusalText() const
{
    return NotAnswering() ? NotAnsweringText(mPort, mLastFailure) : QString();
}

bool ModuleAnswerState::MeansNotAnswering(int engineCode)
{
    return engineCode == EngineStatus::kTimeout || engineCode == EngineStatus::kModuleBusy;
}

QString ModuleAnswerState::NotAnsweringText(int port, int engineCode)
{
    const QString text =
        QCoreApplication::translate("ModuleAnswerState", "The module on port %1 is not answering").arg(port);
    switch (engineCode) {
    case EngineStatus::kTimeout:
        return text + QLatin1Char('.');
    case EngineStatus::kModuleBusy:
        return text + QCoreApplication::translate("ModuleAnswerState", ": it stays busy.");
    default:
        return text + QStringLiteral(" (%1).").arg(FailureText(engineCode));
    }
}

QString ModuleAnswerState::AnsweringAgainText(int port)
{
    return QCoreApplication::translate("ModuleAnswerState", "The module on port %1 is answering again.").arg(port);
}

LabelViews ModuleAnswerState::NotAnsweringViews()
{
    LabelViews views;
    LabelView led;
    led.picture = QStringLiteral(":/images/ledoff.png");
    views.insert(QStringLiteral("mImageLedIconLabel"), led);
    return views;
}
