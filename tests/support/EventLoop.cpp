/*
 * Gives tests one Qt application per process and lets them serve its events while they wait for a
 * condition.
 */
#include "support/EventLoop.h"

#include <QCoreApplication>
#include <QThread>

void EnsureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps referring to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "calyx-test";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

bool PumpUntil(const std::function<bool()>& cond, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!cond()) {
        if (std::chrono::steady_clock::now() >= end)
            return cond();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    // Deliver what the condition's cause queued as well.
    QCoreApplication::processEvents();
    return true;
}
