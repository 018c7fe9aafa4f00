#include "plugin/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/IoError.h"
#include "format/Cancel.h"

extern char** environ;

namespace zanfo::plugin {
namespace {

using Clock = std::chrono::steady_clock;

void CloseFd(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

struct Process::Impl {
    Limits limits;
    std::string program;  // its name, for what is said of it
    pid_t pid = -1;
    int talk = -1;    // our end of the socket pair that is its standard input and output
    int errors = -1;  // the reading end of the pipe that is its standard error
    std::string errorText;
    std::size_t taken = 0;
    int status = -1;

    // Takes what waits on its standard error, keeping the first part.
    void DrainErrors()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(errors, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0 || errno != EAGAIN) CloseFd(errors);
                return;
            }
            const std::size_t keep = std::min(std::size_t(n), limits.mostErrorText - std::min(limits.mostErrorText, errorText.size()));
            errorText.append(buffer, keep);
        }
    }

    // Waits for it to end for at most `wait`; true when it has.
    bool Reaped(std::chrono::milliseconds wait)
    {
        if (pid < 0) return true;
        const auto until = Clock::now() + wait;
        for (;;) {
            const pid_t got = ::waitpid(pid, &status, WNOHANG);
            if (got == pid || (got < 0 && errno != EINTR)) {
                pid = -1;
                return true;
            }
            if (Clock::now() >= until) return false;
            ::usleep(2000);
        }
    }

    void Stop()
    {
        CloseFd(talk);
        if (pid >= 0 && !Reaped(std::chrono::milliseconds(0))) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            pid = -1;
        }
        CloseFd(errors);
    }
};

Process::Process(const std::string& path, const std::string& argument, const Limits& limits)
    : impl_(std::make_unique<Impl>())
{
    impl_->limits = limits;
    impl_->program = path.substr(path.find_last_of('/') + 1);
    int pair[2], pipe[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        throw age::PluginFailure(impl_->program, "it could not be started");
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        ::close(pair[0]);
        ::close(pair[1]);
        throw age::PluginFailure(impl_->program, "it could not be started");
    }
    impl_->talk = pair[0];
    impl_->errors = pipe[0];
    ::fcntl(impl_->errors, F_SETFL, O_NONBLOCK);

    // Its standard input and output are its end of the pair, its standard
    // error the pipe; every other descriptor of ours is closed at exec. The
    // signals come to it as to a program started afresh.
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string program = path, flag = argument;
    char* const arguments[] = {program.data(), flag.data(), nullptr};
    const int error = ::posix_spawn(&impl_->pid, path.c_str(), &actions, &attributes, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    ::close(pipe[1]);
    if (error != 0) {
        impl_->pid = -1;
        impl_->Stop();
        throw age::PluginFailure(impl_->program, "it could not be started");
    }
}

Process::~Process() { impl_->Stop(); }

void Process::Send(std::string_view text)
{
    while (!text.empty()) {
        // A plugin that has gone gives an error here, never a SIGPIPE.
        const ssize_t n = ::send(impl_->talk, text.data(), text.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw age::PluginFailure(impl_->program, "it stopped before it was done", ErrorText());
        text.remove_prefix(std::size_t(n));
    }
}

std::size_t Process::Read(std::uint8_t* into, std::size_t count)
{
    Impl& p = *impl_;
    if (p.taken >= p.limits.mostOutput) throw age::PluginFailure(p.program, "it wrote more than any plugin needs to", ErrorText());
    count = std::min(count, p.limits.mostOutput - p.taken);
    const auto until = Clock::now() + p.limits.silence;
    for (;;) {
        if (cancelRequested) throw Cancelled();
        pollfd fds[2] = {{p.talk, POLLIN, 0}, {p.errors, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) throw age::PluginFailure(p.program, "it did not answer in time", ErrorText());
        // A tenth of a second at most, to look at the cancel flag.
        const int ready = ::poll(fds, p.errors >= 0 ? 2 : 1, int(std::min<long long>(left, 100)));
        if (ready < 0 && errno != EINTR) throw age::PluginFailure(p.program, "its answer could not be read", ErrorText());
        if (ready <= 0) continue;
        if (p.errors >= 0 && fds[1].revents) p.DrainErrors();
        if (!fds[0].revents) continue;
        const ssize_t n = ::recv(p.talk, into, count, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) throw age::PluginFailure(p.program, "its answer could not be read", ErrorText());
        p.taken += std::size_t(n);
        return std::size_t(n);
    }
}

std::string Process::ErrorText()
{
    if (impl_->errors >= 0) impl_->DrainErrors();
    return impl_->errorText;
}

bool Process::End()
{
    Impl& p = *impl_;
    ::shutdown(p.talk, SHUT_WR);
    const bool ended = p.Reaped(std::chrono::milliseconds(2000));
    ErrorText();
    p.Stop();
    return ended && WIFEXITED(p.status) && WEXITSTATUS(p.status) == 0;
}

}  // namespace zanfo::plugin

namespace zanfo::plugin {

std::optional<std::string> FindPlugin(const std::string& name)
{
    const char* path = std::getenv("PATH");
    if (!path) return std::nullopt;
    const std::string program = age::PluginProgram(name);
    std::string_view rest = path;
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // Absolute folders only: an empty entry, "." or any other relative
        // one would be the working folder's.
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate = std::string(folder) + "/" + program;
            struct stat st;
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace zanfo::plugin
