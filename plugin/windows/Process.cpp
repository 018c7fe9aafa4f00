#include "plugin/Process.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "base/IoError.h"
#include "files/windows/WinFiles.h"
#include "format/Cancel.h"

// A plugin's process on Windows: its standard input, output and error are
// pipes of its own (no other handle of ours is inherited), each stream read
// on a thread of its own so that a wait can end at the silence allowed or at
// a cancel; a plugin that will not end is stopped.

namespace zanfo::plugin {
namespace {

using Clock = std::chrono::steady_clock;
using files::Narrow;
using files::Wide;

void Close(HANDLE& handle)
{
    if (handle) ::CloseHandle(handle);
    handle = nullptr;
}

// A command line's argument, quoted as the C runtime reads it back.
std::wstring Quoted(const std::wstring& argument)
{
    std::wstring quoted = L"\"";
    std::size_t slashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        quoted.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        quoted += c;
    }
    quoted.append(slashes * 2, L'\\');
    return quoted + L"\"";
}

// One of its output streams, read on a thread of its own: what it wrote
// waits here, no more than `room` bytes at a time (the thread waits for the
// reader beyond that), until the stream ends.
struct Stream {
    HANDLE pipe = nullptr;
    HANDLE thread = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<char> waiting;
    std::size_t room = 1 << 16;
    // Beyond this many bytes kept, what comes is read and dropped (its
    // standard error: the first part kept, the rest never blocks it).
    std::size_t keepAtMost = SIZE_MAX;
    std::size_t kept = 0;
    bool ended = false, stopping = false;

    static DWORD WINAPI Pump(void* self)
    {
        auto& s = *static_cast<Stream*>(self);
        char buffer[4096];
        for (;;) {
            {
                std::unique_lock lock(s.mutex);
                s.changed.wait(lock, [&] { return s.stopping || s.waiting.size() < s.room; });
                if (s.stopping) break;
            }
            DWORD n = 0;
            if (!::ReadFile(s.pipe, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
            std::lock_guard lock(s.mutex);
            const std::size_t keep = std::min<std::size_t>(n, s.keepAtMost - s.kept);
            s.waiting.insert(s.waiting.end(), buffer, buffer + keep);
            s.kept += keep;
            s.changed.notify_all();
        }
        std::lock_guard lock(s.mutex);
        s.ended = true;
        s.changed.notify_all();
        return 0;
    }
    bool Start()
    {
        thread = ::CreateThread(nullptr, 0, Pump, this, 0, nullptr);
        return thread != nullptr;
    }
    // The thread ended: a read still waiting is cancelled (the plugin may have
    // handed its end of the pipe to a program of its own that lives on).
    void Stop()
    {
        if (thread) {
            {
                std::lock_guard lock(mutex);
                stopping = true;
                changed.notify_all();
            }
            while (::WaitForSingleObject(thread, 50) == WAIT_TIMEOUT) ::CancelSynchronousIo(thread);
            Close(thread);
        }
        Close(pipe);
    }
};

}  // namespace

struct Process::Impl {
    Limits limits;
    std::string program;  // its name, for what is said of it
    HANDLE process = nullptr;
    HANDLE input = nullptr;  // our end of its standard input
    Stream output, errors;
    std::string errorText;
    std::size_t taken = 0;
    DWORD status = 1;

    // Keeps the first part of what it wrote on its standard error.
    void DrainErrors()
    {
        std::lock_guard lock(errors.mutex);
        const std::size_t keep =
            std::min(errors.waiting.size(), limits.mostErrorText - std::min(limits.mostErrorText, errorText.size()));
        errorText.append(errors.waiting.begin(), errors.waiting.begin() + std::ptrdiff_t(keep));
        errors.waiting.clear();
        errors.changed.notify_all();
    }
    // Waits for it to end for at most `wait`; true when it has.
    bool Reaped(DWORD wait)
    {
        if (!process) return true;
        if (::WaitForSingleObject(process, wait) != WAIT_OBJECT_0) return false;
        ::GetExitCodeProcess(process, &status);
        Close(process);
        return true;
    }
    void Stop()
    {
        Close(input);
        if (process && !Reaped(0)) {
            ::TerminateProcess(process, 1);
            Reaped(INFINITE);
        }
        output.Stop();
        errors.Stop();
    }
};

Process::Process(const std::string& path, const std::string& argument, const Limits& limits)
    : impl_(std::make_unique<Impl>())
{
    Impl& p = *impl_;
    p.limits = limits;
    p.program = path.substr(path.find_last_of("\\/") + 1);
    const auto fail = [&p](HANDLE a = nullptr, HANDLE b = nullptr, HANDLE c = nullptr) {
        for (HANDLE h : {a, b, c})
            if (h) ::CloseHandle(h);
        p.Stop();
        throw age::PluginFailure(p.program, "it could not be started");
    };
    // The child's ends are made inheritable, ours not; only the child's three
    // are handed to it (the list below), whatever else is inheritable.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE childIn = nullptr, childOut = nullptr, childErr = nullptr;
    if (!::CreatePipe(&childIn, &p.input, &inherit, 0)) fail();
    if (!::CreatePipe(&p.output.pipe, &childOut, &inherit, 0)) fail(childIn);
    if (!::CreatePipe(&p.errors.pipe, &childErr, &inherit, 0)) fail(childIn, childOut);
    for (HANDLE ours : {p.input, p.output.pipe, p.errors.pipe}) ::SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);

    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string storage(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    HANDLE handed[] = {childIn, childOut, childErr};
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &size)) fail(childIn, childOut, childErr);
    const bool listed = ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed,
                                                    sizeof handed, nullptr, nullptr);
    STARTUPINFOEXW start{};
    start.StartupInfo.cb = sizeof start;
    start.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    start.StartupInfo.hStdInput = childIn;
    start.StartupInfo.hStdOutput = childOut;
    start.StartupInfo.hStdError = childErr;
    start.lpAttributeList = attributes;
    // The program named by its full path: no search, not in the working folder either.
    const std::wstring application = Wide(path);
    std::wstring command = Quoted(application) + L" " + Quoted(Wide(argument));
    PROCESS_INFORMATION started{};
    const BOOL ran = listed && ::CreateProcessW(application.c_str(), command.data(), nullptr, nullptr, TRUE,
                                                CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                                                &start.StartupInfo, &started);
    ::DeleteProcThreadAttributeList(attributes);
    for (HANDLE h : handed) ::CloseHandle(h);
    if (!ran) fail();
    ::CloseHandle(started.hThread);
    p.process = started.hProcess;
    p.errors.keepAtMost = limits.mostErrorText;
    if (!p.output.Start() || !p.errors.Start()) fail();
}

Process::~Process() { impl_->Stop(); }

void Process::Send(std::string_view text)
{
    while (!text.empty()) {
        // A plugin that has gone gives an error here (no signal on Windows).
        DWORD n = 0;
        if (!impl_->input || !::WriteFile(impl_->input, text.data(), DWORD(std::min<std::size_t>(text.size(), 1 << 16)), &n, nullptr) ||
            n == 0)
            throw age::PluginFailure(impl_->program, "it stopped before it was done", ErrorText());
        text.remove_prefix(n);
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
        p.DrainErrors();
        std::unique_lock lock(p.output.mutex);
        if (!p.output.waiting.empty()) {
            const std::size_t n = std::min(count, p.output.waiting.size());
            std::copy_n(p.output.waiting.begin(), n, into);
            p.output.waiting.erase(p.output.waiting.begin(), p.output.waiting.begin() + std::ptrdiff_t(n));
            p.output.changed.notify_all();
            p.taken += n;
            return n;
        }
        if (p.output.ended) return 0;
        if (Clock::now() >= until) {
            lock.unlock();
            throw age::PluginFailure(p.program, "it did not answer in time", ErrorText());
        }
        // A tenth of a second at most, to look at the cancel flag.
        p.output.changed.wait_for(lock, std::min<Clock::duration>(until - Clock::now(), std::chrono::milliseconds(100)));
    }
}

std::string Process::ErrorText()
{
    impl_->DrainErrors();
    return impl_->errorText;
}

bool Process::End()
{
    Impl& p = *impl_;
    Close(p.input);
    const bool ended = p.Reaped(2000);
    ErrorText();
    const DWORD status = p.status;
    p.Stop();
    return ended && status == 0;
}

// Only the PATH's absolute folders are looked in ("C:\..." or "\\server\..."):
// an empty entry, "." or any relative one would be the working folder's.
std::optional<std::string> FindPlugin(const std::string& name)
{
    const wchar_t* path = ::_wgetenv(L"PATH");
    if (!path) return std::nullopt;
    const std::wstring program = Wide(age::PluginProgram(name)) + L".exe";
    std::wstring rest = path;
    for (std::size_t start = 0; start <= rest.size();) {
        std::size_t end = rest.find(L';', start);
        if (end == std::wstring::npos) end = rest.size();
        std::wstring folder = rest.substr(start, end - start);
        start = end + 1;
        if (folder.size() >= 2 && folder.front() == L'"' && folder.back() == L'"') folder = folder.substr(1, folder.size() - 2);
        const bool absolute = (folder.size() >= 3 && folder[1] == L':' && (folder[2] == L'\\' || folder[2] == L'/')) ||
                              (folder.size() >= 2 && folder[0] == L'\\' && folder[1] == L'\\');
        if (!absolute) continue;
        if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
        const std::wstring candidate = folder + program;
        const DWORD attributes = ::GetFileAttributesW(candidate.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Narrow(candidate);
    }
    return std::nullopt;
}

}  // namespace zanfo::plugin
