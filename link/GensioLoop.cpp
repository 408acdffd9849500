/*
 * Sets up the gensio library once for the process and serves its events on a detached thread. The
 * first call of Funcs() runs Start(), which installs the signal handling before it creates the os
 * funcs, sends the library's log to lcLink and starts the thread. A failed setup is kept as null
 * and not tried again.
 */
#include "link/GensioLoop.h"

#include "link/Log.h"

#include <gensio/gensio.h>
#include <gensio/gensio_os_funcs_public.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace
{

constexpr int kWakeSignal = SIGUSR1;

void Log(gensio_os_funcs*, gensio_log_levels level, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    qCDebug(lcLink) << "gensio" << gensio_log_level_to_str(level) << text;
}

// Empty on purpose: the default action of the signal would end the process, and ignoring it would
// not interrupt a wait.
void WakeHandler(int)
{
}

gensio_os_funcs* Start()
{
    struct sigaction action{};
    action.sa_handler = WakeHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(kWakeSignal, &action, nullptr);
    // A write to a connection the server has closed must fail, not end the
    // program; the library writes from whichever thread sends.
    struct sigaction pipe{};
    if (sigaction(SIGPIPE, nullptr, &pipe) == 0 && pipe.sa_handler == SIG_DFL)
        std::signal(SIGPIPE, SIG_IGN);

    gensio_os_funcs* funcs = nullptr;
    if (const int rv = gensio_default_os_hnd(kWakeSignal, &funcs); rv != 0) {
        qCWarning(lcLink) << "gensio could not be set up:" << gensio_err_to_str(rv);
        return nullptr;
    }
    gensio_os_funcs_set_vlog(funcs, Log);
    std::thread([funcs] {
        sigset_t wake;
        sigemptyset(&wake);
        sigaddset(&wake, kWakeSignal);
        pthread_sigmask(SIG_BLOCK, &wake, nullptr);
        for (;;)
            gensio_os_funcs_service(funcs, nullptr);
    }).detach();
    return funcs;
}

}

namespace GensioLoop
{

gensio_os_funcs* Funcs()
{
    // The language runs this initialisation once, so threads calling together wait for the same
    // Start().
    static gensio_os_funcs* const funcs = Start();
    return funcs;
}

}
