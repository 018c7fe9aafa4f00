#pragma once
#include <signal.h>

#include <thread>
#include <utility>

namespace zanfo {

// Starts a helper thread that takes no asynchronous signal: a Ctrl-C or a
// SIGTERM reaches the thread that runs the codec, whose waits and reads it
// interrupts, and a helper's write to a closed pipe or past a size limit comes
// back as an error rather than a signal.
template <typename Body>
std::thread QuietThread(Body&& body)
{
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
