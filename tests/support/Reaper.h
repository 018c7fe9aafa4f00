// Killing a run whose helper outlives it on purpose, and waiting for both.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>

// While it lives, processes orphaned below this one become its children rather
// than init's, so a killed run's helper can be waited for like any child.
class Reaper {
public:
    Reaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~Reaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;

    // Kills `pid` and waits for it and for every process it left behind: its
    // orphans are this process's children by the time it can be waited for.
    static void KillAndWaitAll(pid_t pid)
    {
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
        }
    }
};
