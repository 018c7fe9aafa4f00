#include "cli/terminal/Terminal.h"
#include "cli/terminal/ByteLines.h"
#include "cli/terminal/BlockLines.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "format/Cancel.h"

namespace zanfo::cli {
namespace {

std::string Utf8(const wchar_t* text, int n)
{
    if (n <= 0) return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, n, nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, n, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Utf16(const char* text)
{
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n - 1 : 0), L'\0');
    if (n > 1) ::MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    return out;
}

bool IsConsole(HANDLE h)
{
    DWORD mode;
    return h && h != INVALID_HANDLE_VALUE && ::GetFileType(h) == FILE_TYPE_CHAR && ::GetConsoleMode(h, &mode);
}

// A byte of a file or a pipe for ByteLines. A pipe is looked at in short
// steps before each read, so that a Ctrl-C is never missed.
int ReadByte(HANDLE h, bool& pipe)
{
    for (;;) {
        if (cancelRequested) return ByteLines::kInterrupted;
        if (pipe) {
            DWORD waiting = 0;
            if (!::PeekNamedPipe(h, nullptr, 0, nullptr, &waiting, nullptr)) {
                if (::GetLastError() == ERROR_BROKEN_PIPE) return ByteLines::kEnd;
                pipe = false;  // a pipe that cannot be looked into is read as it comes
            } else if (waiting == 0) {
                ::Sleep(50);
                continue;
            }
        }
        unsigned char c = 0;
        DWORD n = 0;
        if (!::ReadFile(h, &c, 1, &n, nullptr))
            return ::GetLastError() == ERROR_BROKEN_PIPE ? ByteLines::kEnd : ByteLines::kUnreadable;
        return n == 0 ? ByteLines::kEnd : c;
    }
}

// A line typed at the console, in UTF-16 as the console gives it.
LineEnd ReadConsoleLine(HANDLE in, Line& line)
{
    line.Clear();
    bool any = false;
    for (;;) {
        if (cancelRequested) return LineEnd::Interrupted;
        if (::WaitForSingleObject(in, 100) == WAIT_TIMEOUT) continue;
        wchar_t buffer[2] = {};
        DWORD n = 0;
        if (!::ReadConsoleW(in, buffer, 1, &n, nullptr)) {
            return cancelRequested ? LineEnd::Interrupted : LineEnd::Unreadable;
        }
        if (cancelRequested) return LineEnd::Interrupted;
        if (n == 0) continue;
        if (buffer[0] == L'\n') break;
        if (buffer[0] == L'\r') continue;
        if (buffer[0] == 0x1A && !any) return LineEnd::End;  // Ctrl-Z at the start of a line
        any = true;
        // A surrogate pair comes in two reads.
        int count = 1;
        if (buffer[0] >= 0xD800 && buffer[0] < 0xDC00 && ::ReadConsoleW(in, buffer + 1, 1, &n, nullptr) && n == 1)
            count = 2;
        const std::string utf8 = Utf8(buffer, count);
        for (const char c : utf8)
            if (!line.Push(c)) return LineEnd::TooLong;
        if (buffer[0] == 0) return LineEnd::HoldsNul;
    }
    return LineEnd::Line;
}

class HandleSource final : public LineSource {
public:
    HandleSource(HANDLE h, bool owned)
        : h_(h), owned_(owned), pipe_(::GetFileType(h) == FILE_TYPE_PIPE), bytes_([this] { return ReadByte(h_, pipe_); })
    {
    }
    ~HandleSource() override
    {
        if (owned_) ::CloseHandle(h_);
    }
    LineEnd ReadLine(Line& line) override
    {
        if (!h_ || h_ == INVALID_HANDLE_VALUE) return LineEnd::Unreadable;
        return IsConsole(h_) ? ReadConsoleLine(h_, line) : bytes_.ReadLine(line);
    }

private:
    HANDLE h_;
    bool owned_;
    bool pipe_;
    ByteLines bytes_;
};

class Console final : public Terminal {
public:
    Console(HANDLE in, HANDLE out) : in_(in), out_(out) {}
    ~Console() override
    {
        ::CloseHandle(in_);
        ::CloseHandle(out_);
    }
    LineEnd Ask(const char* prompt, Line& line, bool echo) override
    {
        DWORD mode = 0;
        if (!::GetConsoleMode(in_, &mode)) return LineEnd::Unreadable;
        const DWORD quiet = (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~DWORD(ENABLE_ECHO_INPUT);
        if (!echo && !::SetConsoleMode(in_, quiet)) return LineEnd::Unreadable;
        Say(prompt);
        const LineEnd end = ReadConsoleLine(in_, line);
        if (!echo) {
            ::SetConsoleMode(in_, mode);
            Say("\n");  // the Enter that was not echoed
        } else if (end != LineEnd::Line) {
            Say("\n");
        }
        return end;
    }
    void Say(const char* text) override
    {
        const std::wstring wide = Utf16(text);
        DWORD n = 0;
        ::WriteConsoleW(out_, wide.data(), DWORD(wide.size()), &n, nullptr);
    }

private:
    HANDLE in_, out_;
};

BOOL WINAPI OnControl(DWORD event)
{
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        cancelRequested = true;
        return TRUE;
    }
    return FALSE;
}

UINT savedOutputPage = 0;

}  // namespace

std::unique_ptr<LineSource> StandardInputInBlocks()
{
    return std::make_unique<BlockLines>([](char* into, std::size_t count) {
        const HANDLE h = ::GetStdHandle(STD_INPUT_HANDLE);
        for (;;) {
            if (cancelRequested) return BlockLines::Got{0, LineEnd::Interrupted};
            // A pipe is looked at in short steps, so that a Ctrl-C is never missed.
            DWORD waiting = 0;
            if (::GetFileType(h) == FILE_TYPE_PIPE && ::PeekNamedPipe(h, nullptr, 0, nullptr, &waiting, nullptr) &&
                waiting == 0) {
                ::Sleep(50);
                continue;
            }
            DWORD n = 0;
            if (::ReadFile(h, into, DWORD(std::min<std::size_t>(count, 1 << 20)), &n, nullptr))
                return BlockLines::Got{n};
            if (::GetLastError() == ERROR_BROKEN_PIPE) return BlockLines::Got{0};
            return BlockLines::Got{0, LineEnd::Unreadable};
        }
    });
}

std::unique_ptr<LineSource> StandardInputLines()
{
    return std::make_unique<HandleSource>(::GetStdHandle(STD_INPUT_HANDLE), false);
}

std::unique_ptr<LineSource> DescriptorLines(int n)
{
    return std::make_unique<HandleSource>(reinterpret_cast<HANDLE>(::_get_osfhandle(n)), false);
}

std::unique_ptr<LineSource> FileLines(const std::string& path, int& error, bool& othersMayRead)
{
    const std::wstring wide = Utf16(path.c_str());
    const HANDLE h = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : ENOENT;
        return nullptr;
    }
    othersMayRead = false;  // the access list of a user's file is the user's business on Windows
    return std::make_unique<HandleSource>(h, true);
}

std::unique_ptr<Terminal> Terminal::Open()
{
    const HANDLE in = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return nullptr;
    const HANDLE out = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        ::CloseHandle(in);
        return nullptr;
    }
    return std::make_unique<Console>(in, out);
}

bool IsTerminal(Stream stream)
{
    return IsConsole(::GetStdHandle(stream == Stream::Input    ? STD_INPUT_HANDLE
                                    : stream == Stream::Output ? STD_OUTPUT_HANDLE
                                                               : STD_ERROR_HANDLE));
}

void PrepareProcess()
{
    // Standard streams that are missing get the null device, so that no file
    // opened later takes their place; and they pass bytes as they are, as on
    // Linux (no line ends made into CR LF).
    const DWORD kinds[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (int fd = 0; fd <= 2; ++fd) {
        const HANDLE h = ::GetStdHandle(kinds[fd]);
        if (!h || h == INVALID_HANDLE_VALUE || ::_get_osfhandle(fd) == -1) {
            const int null = ::_open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (null >= 0 && null != fd) {
                ::_dup2(null, fd);
                ::_close(null);
            }
            ::SetStdHandle(kinds[fd], reinterpret_cast<HANDLE>(::_get_osfhandle(fd)));
        }
        ::_setmode(fd, _O_BINARY);
    }
    // Ctrl-C and Ctrl-Break end a run as Cancel does.
    ::SetConsoleCtrlHandler(OnControl, TRUE);
    // What zanfo-cli prints is UTF-8; a console shows it as such while it runs.
    if (IsTerminal(Stream::Output) || IsTerminal(Stream::Error)) {
        savedOutputPage = ::GetConsoleOutputCP();
        ::SetConsoleOutputCP(CP_UTF8);
        std::atexit([] { ::SetConsoleOutputCP(savedOutputPage); });
    }
}

}  // namespace zanfo::cli
