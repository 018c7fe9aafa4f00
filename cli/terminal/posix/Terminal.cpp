#include "cli/terminal/Terminal.h"
#include "cli/terminal/BlockLines.h"
#include "cli/terminal/ByteLines.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "format/Cancel.h"

namespace zanfo::cli {
namespace {

// Reads one byte of fd for ByteLines, waiting in short steps: a Ctrl-C that
// lands just before a read would otherwise leave that read waiting for a line
// nobody types any more.
int ReadByteFrom(int fd)
{
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        if (cancelRequested) return ByteLines::kInterrupted;
        if (::poll(&ready, 1, 100) <= 0) continue;  // nothing yet, or a signal: look again
        unsigned char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (cancelRequested) return ByteLines::kInterrupted;
            continue;
        }
        if (n < 0) return ByteLines::kUnreadable;
        if (n == 0) return ByteLines::kEnd;
        return c;
    }
}

class DescriptorSource final : public LineSource {
public:
    DescriptorSource(int fd, bool owned) : fd_(fd), owned_(owned), lines_([fd] { return ReadByteFrom(fd); }) {}
    ~DescriptorSource() override
    {
        if (owned_) ::close(fd_);
    }
    LineEnd ReadLine(Line& line) override { return lines_.ReadLine(line); }

private:
    int fd_;
    bool owned_;
    ByteLines lines_;
};

// Echo off for as long as it lives. Ctrl-Z stops the process with echo back on,
// as the shell expects; fg takes it off again before the typing goes on.
class NoEcho {
public:
    explicit NoEcho(int fd)
    {
        if (::tcgetattr(fd, &saved_) != 0) return;
        quiet_ = saved_;
        quiet_.c_lflag &= ~tcflag_t(ECHO);
        quiet_.c_lflag |= ECHONL;
        if (::tcsetattr(fd, TCSAFLUSH, &quiet_) != 0) return;
        fd_ = fd;
        struct sigaction stop {};
        stop.sa_handler = OnStop;
        sigemptyset(&stop.sa_mask);
        ::sigaction(SIGTSTP, &stop, &previousStop_);
    }
    ~NoEcho()
    {
        if (fd_ < 0) return;
        ::sigaction(SIGTSTP, &previousStop_, nullptr);
        ::tcsetattr(fd_, TCSAFLUSH, &saved_);
        fd_ = -1;
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    static void OnStop(int)
    {
        const int saved = errno;
        ::tcsetattr(fd_, TCSANOW, &saved_);
        // Stop for real: the default action, with the signal let through.
        ::signal(SIGTSTP, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGTSTP);
        ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
        ::raise(SIGTSTP);
        // Continued (fg): echo off again, and ready for the next Ctrl-Z.
        ::sigprocmask(SIG_BLOCK, &set, nullptr);
        ::signal(SIGTSTP, OnStop);
        ::tcsetattr(fd_, TCSANOW, &quiet_);
        errno = saved;
    }

    // One terminal prompt at a time: the signal handler needs them at hand.
    static inline int fd_ = -1;
    static inline termios saved_{}, quiet_{};
    struct sigaction previousStop_ {};
};

class PosixTerminal final : public Terminal {
public:
    explicit PosixTerminal(int fd) : fd_(fd) {}
    ~PosixTerminal() override { ::close(fd_); }
    LineEnd Ask(const char* prompt, Line& line, bool echo) override
    {
        std::optional<NoEcho> quiet;
        if (!echo) {
            quiet.emplace(fd_);
            termios mode;
            // Without echo off, a password would show: no prompt then.
            if (::tcgetattr(fd_, &mode) != 0 || (mode.c_lflag & ECHO)) return LineEnd::Unreadable;
        }
        Say(prompt);
        const LineEnd end = ByteLines([this] { return ReadByteFrom(fd_); }, false).ReadLine(line);
        if (end != LineEnd::Line) Say("\n");
        return end;
    }
    void Say(const char* text) override { (void)!::write(fd_, text, std::strlen(text)); }

private:
    int fd_;
};

void OnSignal(int) { cancelRequested = true; }

}  // namespace

std::unique_ptr<LineSource> StandardInputInBlocks()
{
    return std::make_unique<BlockLines>([](char* into, std::size_t count) {
        for (;;) {
            // As for a line: the wait in short steps, so a Ctrl-C is never missed.
            pollfd ready{STDIN_FILENO, POLLIN, 0};
            if (cancelRequested) return BlockLines::Got{0, LineEnd::Interrupted};
            if (::poll(&ready, 1, 100) <= 0) continue;
            const ssize_t n = ::read(STDIN_FILENO, into, count);
            if (n >= 0) return BlockLines::Got{std::size_t(n)};
            if (errno != EINTR) return BlockLines::Got{0, LineEnd::Unreadable};
        }
    });
}

std::unique_ptr<LineSource> StandardInputLines() { return std::make_unique<DescriptorSource>(STDIN_FILENO, false); }

std::unique_ptr<LineSource> DescriptorLines(int n) { return std::make_unique<DescriptorSource>(n, false); }

std::unique_ptr<LineSource> FileLines(const std::string& path, int& error, bool& othersMayRead)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        error = errno;
        if (fd >= 0) ::close(fd);
        return nullptr;
    }
    othersMayRead = (st.st_mode & 044) != 0;
    return std::make_unique<DescriptorSource>(fd, true);
}

std::unique_ptr<Terminal> Terminal::Open()
{
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixTerminal>(fd);
}

bool IsTerminal(Stream stream)
{
    return ::isatty(stream == Stream::Input ? STDIN_FILENO : stream == Stream::Output ? STDOUT_FILENO : STDERR_FILENO);
}

void PrepareProcess()
{
    // Descriptors 0 to 2 that were closed when the program started are opened
    // on /dev/null: otherwise the first file opened would become standard
    // input or output, and a password or protected bytes would go where they
    // must not.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked open or read returns and sees the flag
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
    // A closed pipe or a file-size limit would kill the process mid-run; ignored,
    // they come back from write() as errors and end the run like any other.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace zanfo::cli
