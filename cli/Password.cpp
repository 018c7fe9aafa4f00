#include "Password.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "codec/FileIo.h"
#include "codec/Windows1252.h"

namespace zanfo::cli {
namespace {

// A typed line in UTF-8: every Windows-1252 character takes at most three bytes,
// and one byte more tells a line that is too long.
using Line = Secret<MaxPasswordLength * 3 + 1>;

enum class LineEnd { Line, End, Interrupted, TooLong, Unreadable, HoldsNul };

// Reads one line from fd, a byte at a time so that nothing after it is taken.
LineEnd ReadLine(int fd, Line& line)
{
    line.Clear();
    bool any = false, nul = false;
    for (;;) {
        // Wait in short steps: a Ctrl-C that lands just before a read would
        // otherwise leave that read waiting for a line nobody types any more.
        pollfd ready{fd, POLLIN, 0};
        if (cancelRequested) return LineEnd::Interrupted;
        if (::poll(&ready, 1, 100) <= 0) continue;  // nothing yet, or a signal: look again
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (cancelRequested) return LineEnd::Interrupted;
            continue;
        }
        if (n < 0) return LineEnd::Unreadable;
        if (n == 0) return any ? LineEnd::Line : LineEnd::End;
        any = true;
        if (c == '\n') break;
        if (!line.Push(c)) return LineEnd::TooLong;
        nul = nul || c == '\0';
        c = 0;
    }
    if (!line.Empty() && line.Back() == '\r') line.Pop();
    // No one can type a NUL into the window's password box.
    return nul ? LineEnd::HoldsNul : LineEnd::Line;
}

std::size_t Characters(std::string_view utf8)
{
    std::size_t count = 0;
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

bool ToPassword(const Line& line, PasswordBytes& password, PasswordError& error)
{
    if (Characters(line.View()) > MaxPasswordLength) {
        error = PasswordError::TooLong;
        return false;
    }
    if (!Utf8ToWindows1252(line.View(), password)) {
        error = PasswordError::NotWindows1252;
        return false;
    }
    return true;
}

bool LineToPassword(LineEnd end, const Line& line, PasswordBytes& password, PasswordError& error)
{
    switch (end) {
    case LineEnd::Line: return ToPassword(line, password, error);
    case LineEnd::End: error = PasswordError::Empty; return false;
    case LineEnd::Interrupted: error = PasswordError::Interrupted; return false;
    case LineEnd::TooLong: error = PasswordError::TooLong; return false;
    case LineEnd::Unreadable: error = PasswordError::Unreadable; return false;
    case LineEnd::HoldsNul: error = PasswordError::HoldsNul; return false;
    }
    return false;
}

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
    bool Active() const { return fd_ >= 0; }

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

LineEnd Prompt(int tty, const char* text, Line& line)
{
    (void)!::write(tty, text, std::strlen(text));
    const LineEnd end = ReadLine(tty, line);
    if (end != LineEnd::Line) (void)!::write(tty, "\n", 1);
    return end;
}

}  // namespace

bool AskOnTerminal(bool confirm, PasswordBytes& password, PasswordError& error)
{
    error = PasswordError::None;
    const UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.Valid()) {
        error = PasswordError::NoTerminal;
        return false;
    }
    const NoEcho noEcho(tty.Get());
    if (!noEcho.Active()) {
        error = PasswordError::NoTerminal;
        return false;
    }
    // Two different lines are a slip of the fingers: ask again, three times in all.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Line first, second;
        LineEnd end = Prompt(tty.Get(), "Password: ", first);
        if (end == LineEnd::Line && confirm) end = Prompt(tty.Get(), "Password again: ", second);
        if (end == LineEnd::Line && confirm && first.View() != second.View()) {
            error = PasswordError::Mismatch;
            if (attempt < 2) (void)!::write(tty.Get(), "The two differ; once more.\n", 27);
            continue;
        }
        return LineToPassword(end, first, password, error);
    }
    return false;
}

bool AskYesOnTerminal(const char* question)
{
    const UniqueFd tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!tty.Valid()) return false;
    Line answer;
    return Prompt(tty.Get(), question, answer) == LineEnd::Line && !answer.Empty() &&
           (answer.View()[0] == 'y' || answer.View()[0] == 'Y');
}

bool ReadFromFd(int fd, PasswordBytes& password, PasswordError& error)
{
    error = PasswordError::None;
    Line line;
    const LineEnd end = ReadLine(fd, line);
    return LineToPassword(end, line, password, error);
}

bool ReadEachLine(int fd, const std::function<void(const PasswordBytes&, PasswordError)>& take)
{
    const bool terminal = ::isatty(fd);
    const NoEcho noEcho(terminal ? fd : -1);
    for (;;) {
        Line line;
        const LineEnd end = terminal ? Prompt(fd, "Password: ", line) : ReadLine(fd, line);
        if (end == LineEnd::End) return true;
        if (end == LineEnd::Interrupted) return false;
        PasswordBytes password;
        PasswordError error = PasswordError::None;
        if (end == LineEnd::TooLong) {
            // The rest of the line is no password either.
            while (ReadLine(fd, line) == LineEnd::TooLong) {
            }
        }
        LineToPassword(end, line, password, error);
        take(password, error);
        if (end == LineEnd::Unreadable) return true;
    }
}

const char* Describe(PasswordError error)
{
    switch (error) {
    case PasswordError::None: return "";
    case PasswordError::NoTerminal:
        return "no terminal to ask the password on; pipe it in with --password-stdin";
    case PasswordError::Interrupted: return "interrupted";
    case PasswordError::Mismatch: return "the two passwords differed three times; nothing was done";
    case PasswordError::Empty: return "no password line to read (an empty line is the empty password)";
    case PasswordError::Unreadable: return "the password could not be read";
    case PasswordError::NotWindows1252:
        return "the password holds a character that Zanfo passwords cannot carry "
               "(only Windows-1252 letters and signs are allowed)";
    case PasswordError::TooLong: return "the password is longer than 255 characters, which Zanfo does not take";
    case PasswordError::HoldsNul: return "the password holds a NUL byte, which no one can type in the window";
    }
    return "";
}

}  // namespace zanfo::cli
