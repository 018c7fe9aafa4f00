#pragma once
// zanfo-cli as a real process: spawned with files, a pipe or a terminal as
// its standard streams.
#include <fcntl.h>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli/Cli.h"
#include "files/SysCall.h"
#include "support/TempDir.h"

extern char** environ;

// zanfo-cli speaks English to these tests, whatever the machine's language,
// unless a test names another.
inline const bool englishByDefault = (::setenv("LC_ALL", "C", 1), true);

// The zanfo-cli to run: the one built beside these tests, or $ZANFO_CLI (a
// copy that another user may run).
inline const char* CliPath()
{
    static const char* const path = std::getenv("ZANFO_CLI") ? std::getenv("ZANFO_CLI") : ZANFO_CLI_BUILT;
    return path;
}


struct Result {
    int status;
    std::string err;
    std::string out;
};

class Cli {
public:
    // Starts zanfo-cli with `input` as its standard input; `detached` runs it without
    // a terminal; `errorOnTerminal` gives it a terminal of the test's own as standard error.
    Cli(const std::vector<std::string>& args, const std::string& input, bool detached = false,
        bool errorOnTerminal = false)
    {
        WriteFile(dir_ / "stdin", input);
        std::vector<std::string> all{CliPath()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, (dir_ / "stdin").c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "stdout").c_str(), O_WRONLY | O_CREAT, 0600);
        if (errorOnTerminal) {
            terminal_ = ::posix_openpt(O_RDWR | O_NOCTTY);
            ::grantpt(terminal_);
            ::unlockpt(terminal_);
            posix_spawn_file_actions_addopen(&actions, 2, ::ptsname(terminal_), O_RDWR | O_NOCTTY, 0);
        } else {
            posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "stderr").c_str(), O_WRONLY | O_CREAT, 0600);
        }
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        if (detached) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
        // Dumpable, so that a test run by an ordinary user may look into its
        // /proc/PID/fd (WritesInto); the dump rule has a test of its own.
        std::vector<std::string> variables;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "ZANFO_CORE_DUMPS=", 17) != 0) variables.push_back(*e);
        variables.push_back("ZANFO_CORE_DUMPS=1");
        std::vector<char*> env;
        for (auto& v : variables) env.push_back(v.data());
        env.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, CliPath(), &actions, &attr, argv.data(), env.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }

    void Signal(int sig) { ::kill(pid_, sig); }
    pid_t Pid() const { return pid_; }

    // The process holds a file open for writing in `folder`, named or not.
    bool WritesInto(const std::string& folder) const
    {
        std::error_code ignored;
        for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/fd", ignored)) {
            const std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
            if (target.rfind(folder + "/", 0) == 0 && target.find("slow") == std::string::npos) return true;
        }
        return false;
    }

    // Waits up to five seconds for WritesInto(folder).
    bool WaitUntilWritingInto(const std::string& folder) const
    {
        for (int i = 0; i < 500 && !WritesInto(folder); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return WritesInto(folder);
    }

    Result Wait()
    {
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        std::string err = terminal_ >= 0 ? DrainTerminal() : ReadFile(dir_ / "stderr");
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, err, ReadFile(dir_ / "stdout")};
    }
    ~Cli()
    {
        if (terminal_ >= 0) ::close(terminal_);
    }

private:
    std::string DrainTerminal()
    {
        ::fcntl(terminal_, F_SETFL, O_NONBLOCK);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(terminal_, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
        return text;
    }

    TempDir dir_;
    pid_t pid_ = -1;
    int terminal_ = -1;
};

inline Result RunCli(const std::vector<std::string>& args, const std::string& input = "", bool detached = false)
{
    return Cli(args, input, detached).Wait();
}



// zanfo-cli on a terminal of its own (a pseudo-terminal, as in a real shell),
// driven key by key.
class TerminalCli {
public:
    // `asJob`: started as a shell with job control starts it, in a process group
    // of its own in the foreground, so that Ctrl-Z can stop it.
    explicit TerminalCli(const std::vector<std::string>& args, bool asJob = false)
    {
        std::vector<std::string> all{CliPath()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int report[2];
        if (::pipe(report) != 0) return;
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            const pid_t job = asJob ? ::fork() : 0;
            if (job == 0) {
                if (asJob) {
                    ::setpgid(0, 0);
                    ::signal(SIGTTOU, SIG_IGN);
                    ::tcsetpgrp(0, ::getpid());
                    ::signal(SIGTTOU, SIG_DFL);
                }
                ::execv(CliPath(), argv.data());
                ::_exit(127);
            }
            // The "shell": tells the job's pid, waits through its stops, passes on its status.
            (void)!::write(report[1], &job, sizeof job);
            int raw = 0;
            while (::waitpid(job, &raw, WUNTRACED) == job && WIFSTOPPED(raw)) {
            }
            ::_exit(WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw));
        }
        ::close(report[1]);
        if (asJob) (void)!::read(report[0], &job_, sizeof job_);
        ::close(report[0]);
    }
    // The zanfo-cli process itself.
    pid_t Job() const { return asJobPid() ? job_ : pid_; }
    ~TerminalCli()
    {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
    }

    // Reads the screen until `text` shows for the `nth` time (or a few seconds
    // pass); true when it did.
    bool WaitFor(const std::string& text, int nth = 1)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Count(text) < nth) {
            if (std::chrono::steady_clock::now() > end) return false;
            ReadSome(100);
        }
        return true;
    }
    int Master() const { return master_; }
    void Type(const std::string& keys) { (void)!::write(master_, keys.data(), keys.size()); }
    void Signal(int sig) { ::kill(pid_, sig); }
    pid_t Pid() const { return pid_; }
    // Waits for the end; the exit status, -1 after a signal.
    // A run still going after a minute is killed, and counts as a failure.
    int Wait()
    {
        int raw = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::waitpid(pid_, &raw, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                ADD_FAILURE() << "zanfo-cli did not end; the screen: " << screen_;
                ::kill(pid_, SIGKILL);
            }
            ReadSome(20);
        }
        waited_ = true;
        ReadSome(0);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    const std::string& Screen() const { return screen_; }

private:
    int Count(const std::string& text) const
    {
        int n = 0;
        for (auto at = screen_.find(text); at != std::string::npos; at = screen_.find(text, at + 1)) ++n;
        return n;
    }
    bool ReadSome(int ms)
    {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char buffer[4096];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) return false;
        screen_.append(buffer, std::size_t(n));
        return true;
    }

    bool asJobPid() const { return job_ > 0; }

    int master_ = -1;
    pid_t pid_ = -1, job_ = 0;
    bool waited_ = false;
    std::string screen_;
};

// Redirects a standard stream of a child to a file.
inline void Redirect(int stream, const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags, 0600);
    ::dup2(fd, stream);
    ::close(fd);
}

// The exit status in a raw wait status; -1 after a signal.
inline int ExitStatus(int raw) { return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1; }

// zanfo-cli's Main in a child of this test, with `faults` (may be null)
// installed once `prepare` has set the child up; returns the raw wait status.
template <typename Prepare>
int MainInChild(std::vector<std::string> args, zanfo::sys::Faults* faults, Prepare prepare)
{
    std::fflush(nullptr);  // the child must not print what this process has buffered
    const pid_t pid = ::fork();
    if (pid == 0) {
        prepare();
        zanfo::sys::faults = faults;
        args.insert(args.begin(), "zanfo-cli");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::_exit(zanfo::cli::Main(int(args.size()), argv.data()));
    }
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
    }
    return raw;
}

// Runs zanfo-cli after `prepare` has set up the child (its streams, its limits);
// returns the raw wait status.
template <typename Prepare>
int RunPrepared(const std::vector<std::string>& args, Prepare prepare)
{
    std::vector<std::string> all{CliPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        prepare();
        ::execv(CliPath(), argv.data());
        ::_exit(127);
    }
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    return raw;
}
