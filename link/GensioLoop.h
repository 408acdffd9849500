#pragma once

struct gensio_os_funcs;

// The gensio library's event handling for the whole process: one os-funcs
// object and one thread that serves its events (sockets, timers, TLS). The
// threads that use network links only start operations and wait on their
// own conditions with their own time-outs, so a wait can be cut short from
// another thread and none of them runs the library's event loop.
//
// The library wakes its serving thread with a signal (SIGUSR1): the process
// gets an empty handler for it, and the signal is blocked in the serving
// thread outside the library's waits. Nothing else in the program may use it.
// SIGPIPE is ignored from then on (unless the program handles it already): a
// write to a connection the server closed fails instead of ending the program.
namespace GensioLoop
{
// The os funcs, with the serving thread started on the first call; null
// when the library cannot be set up.
gensio_os_funcs* Funcs();
}
