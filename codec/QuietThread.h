#pragma once
#include <signal.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>

#include "SysCall.h"

namespace zanfo {

// Starts a helper thread that takes no asynchronous signal: a Ctrl-C or a
// SIGTERM reaches the thread that runs the codec, whose waits and reads it
// interrupts, and a helper's write to a closed pipe or past a size limit comes
// back as an error rather than a signal. Raises std::system_error when the
// system starts no more threads.
template <typename Body>
std::thread QuietThread(Body&& body)
{
    if (sys::Inject(sys::Call::Thread) > 0) throw std::system_error(errno, std::generic_category(), "thread");
    sigset_t quiet, old;
    ::sigfillset(&quiet);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) ::sigdelset(&quiet, fault);
    ::pthread_sigmask(SIG_BLOCK, &quiet, &old);
    try {
        std::thread thread(std::forward<Body>(body));
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return thread;
    } catch (...) {
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
}

}  // namespace zanfo
