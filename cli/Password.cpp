#include "Password.h"

#include <fcntl.h>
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

enum class LineEnd { Line, End, Interrupted, TooLong };

// Reads one line from fd, a byte at a time so that nothing after it is taken.
LineEnd ReadLine(int fd, Line& line)
{
    line.Clear();
    bool any = false;
    for (;;) {
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) {
            if (cancelRequested) return LineEnd::Interrupted;
            continue;
        }
        if (n <= 0) return any ? LineEnd::Line : LineEnd::End;
        any = true;
        if (c == '\n') break;
        if (!line.Push(c)) return LineEnd::TooLong;
        c = 0;
    }
    if (!line.Empty() && line.Back() == '\r') line.Pop();
    return LineEnd::Line;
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
    }
    return false;
}

// Echo off for as long as it lives.
class NoEcho {
public:
    explicit NoEcho(int fd) : fd_(fd) { active_ = ::tcgetattr(fd, &saved_) == 0; }
    bool Apply()
    {
        if (!active_) return false;
        termios quiet = saved_;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        return ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~NoEcho()
    {
        if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
    }

private:
    int fd_;
    bool active_;
    termios saved_{};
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
    NoEcho noEcho(tty.Get());
    if (!noEcho.Apply()) {
        error = PasswordError::NoTerminal;
        return false;
    }
    Line first, second;
    LineEnd end = Prompt(tty.Get(), "Password: ", first);
    if (end == LineEnd::Line && confirm) {
        end = Prompt(tty.Get(), "Password again: ", second);
        if (end == LineEnd::Line && first.View() != second.View()) {
            error = PasswordError::Mismatch;
            return false;
        }
    }
    return LineToPassword(end, first, password, error);
}

bool ReadFromStdin(PasswordBytes& password, PasswordError& error)
{
    error = PasswordError::None;
    Line line;
    const LineEnd end = ReadLine(STDIN_FILENO, line);
    return LineToPassword(end, line, password, error);
}

const char* Describe(PasswordError error)
{
    switch (error) {
    case PasswordError::None: return "";
    case PasswordError::NoTerminal:
        return "no terminal to ask the password on; pipe it in with --password-stdin";
    case PasswordError::Interrupted: return "interrupted";
    case PasswordError::Mismatch: return "the two passwords differ; nothing was done";
    case PasswordError::Empty: return "no password on standard input (an empty line is the empty password)";
    case PasswordError::NotWindows1252:
        return "the password holds a character that Zanfo passwords cannot carry "
               "(only Windows-1252 letters and signs are allowed)";
    case PasswordError::TooLong: return "the password is longer than 255 characters, which Zanfo does not take";
    }
    return "";
}

}  // namespace zanfo::cli
