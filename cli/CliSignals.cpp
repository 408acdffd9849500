/*
 * Counts SIGINT and SIGTERM for code that polls, and lets a second signal end the process unless
 * the command has claimed it.
 */
#include "cli/CliSignals.h"

#include <csignal>

namespace
{

volatile std::sig_atomic_t gInterrupts = 0;
volatile std::sig_atomic_t gSecondHandled = 0;

void OnInterrupt(int signal)
{
    if (gInterrupts < 1000)
        gInterrupts = gInterrupts + 1;
    if (gInterrupts >= 2 && !gSecondHandled) {
        // The default action is restored first, so the raised signal ends the process instead of
        // re-entering this handler.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

}

void InstallInterruptHandler()
{
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool CliInterrupted()
{
    return gInterrupts != 0;
}

int CliInterruptCount()
{
    return gInterrupts;
}

void HandleSecondInterrupt(bool handled)
{
    gSecondHandled = handled ? 1 : 0;
}
