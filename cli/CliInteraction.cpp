/*
 * Waits for a condition while Qt events keep running, and puts yes/no questions to the user on
 * stderr, with the answer read from stdin.
 */
#include "cli/CliInteraction.h"

#include "cli/CliOutput.h"
#include "cli/CliSignals.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace CliInteraction
{

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs, bool stopOnInterrupt)
{
    QDeadlineTimer deadline(timeoutMs);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (cond() || deadline.hasExpired() || (stopOnInterrupt && CliInterrupted()))
            loop.quit();
    });
    // The condition is tested every 20 ms, so it must be cheap and bear repeated calls. If it
    // holds already, the loop is never entered.
    poll.start(20);
    if (!cond())
        loop.exec();
    // Asked once more, so a condition that comes true just as the time runs out still counts.
    return cond();
}

QString PlainQuestion(const QString& question)
{
    QString text = question;
    // Must come before the tags are stripped, or paragraphs would run together: "<p>A</p><p>B"
    // becomes "A", a newline and "B".
    text.replace(QStringLiteral("<p>"), QStringLiteral("\n"));
    return text.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).trimmed();
}

bool AskOnTerminal(const QString& question)
{
    CliOutput::Err(PlainQuestion(question));
    std::fputs(QCoreApplication::translate("CliInteraction", "Continue? [y/N] ").toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    QTextStream in(stdin);
    // At end of input readLine gives a null string, which counts as no.
    const QString answer = in.readLine().trimmed().toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

QString OlderReleaseRefusal(const QString& older)
{
    return QCoreApplication::translate("CliInteraction", "Not updating: %1. --yes alone does not install an older "
                                                         "release; add --allow-older to do so.")
        .arg(older);
}

}
