#pragma once
#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <sys/acl.h>
#include <sys/mman.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <thread>

#include "files/SysCall.h"

// Fails the call with index `at` (counting every call from 0) with `fault`, and
// counts them all; with no index it only counts. A run's reader and writer
// threads may ask at once. The count lives in memory shared with child
// processes: a commit's helper counts on, as it does when vfork shares the
// parent's memory, also where vfork is a fork (under ThreadSanitizer).
class FailNth final : public zanfo::sys::Faults {
public:
#ifdef _WIN32
    explicit FailNth(std::size_t at = SIZE_MAX, int fault = 0)
        : at_(at), fault_(fault), count_(new std::atomic<std::size_t>(0))
    {
    }
    ~FailNth() override { delete count_; }
#else
    explicit FailNth(std::size_t at = SIZE_MAX, int fault = 0)
        : at_(at), fault_(fault),
          count_(static_cast<std::atomic<std::size_t>*>(
              ::mmap(nullptr, sizeof(std::atomic<std::size_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0)))
    {
        new (count_) std::atomic<std::size_t>(0);
    }
    ~FailNth() override { ::munmap(count_, sizeof *count_); }
#endif
    FailNth(const FailNth&) = delete;
    FailNth& operator=(const FailNth&) = delete;
    int Next(zanfo::sys::Call) override { return (*count_)++ == at_ ? fault_ : 0; }
    std::size_t Count() const { return *count_; }

private:
    std::size_t at_;
    int fault_;
    std::atomic<std::size_t>* count_;
};

// Fails every call of one kind with `fault`, as a system without it would;
// asks `then`, when given, about every other call.
class FailCall final : public zanfo::sys::Faults {
public:
    FailCall(zanfo::sys::Call call, int fault, zanfo::sys::Faults* then = nullptr)
        : call_(call), fault_(fault), then_(then)
    {
    }
    int Next(zanfo::sys::Call call) override { return call == call_ ? fault_ : then_ ? then_->Next(call) : 0; }

private:
    zanfo::sys::Call call_;
    int fault_;
    zanfo::sys::Faults* then_;
};

// Runs `act` at the `nth` call (from 1) of one kind, and runs every call: the
// world changing under a run at a chosen moment.
class OnCall final : public zanfo::sys::Faults {
public:
    OnCall(zanfo::sys::Call call, int nth, std::function<void()> act) : call_(call), nth_(nth), act_(std::move(act)) {}
    int Next(zanfo::sys::Call call) override
    {
        if (call == call_ && ++seen_ == nth_) act_();
        return 0;
    }

private:
    zanfo::sys::Call call_;
    int nth_, seen_ = 0;
    std::function<void()> act_;
};

// Threads of this process: a run must end every one it started.
#ifdef _WIN32
inline int CountThreads()
{
    const HANDLE all = ::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int n = 0;
    for (BOOL more = ::Thread32First(all, &entry); more; more = ::Thread32Next(all, &entry))
        n += entry.th32OwnerProcessID == ::GetCurrentProcessId();
    ::CloseHandle(all);
    return n;
}
#else
inline int CountThreads()
{
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* entry = ::readdir(dir)) n += entry->d_name[0] != '.';
        ::closedir(dir);
    }
    return n;
}
#endif

// The threads of this process. A thread that was joined may still be listed
// for a moment after the join, as its exit finishes; so the count is the one
// that holds: with `expected`, as soon as it is that (or after two seconds);
// without, once it has stayed the same for 20 ms.
inline int RunningThreads(int expected = -1)
{
    // ThreadSanitizer starts a thread of its own along with a program's first
    // one; one started before the first count keeps the counts comparable.
    static const bool warmedUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)warmedUp;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int n = CountThreads();
    for (int same = 0; std::chrono::steady_clock::now() < until;) {
        if (expected >= 0 ? n == expected : same >= 20) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int now = CountThreads();
        same = now == n ? same + 1 : 0;
        n = now;
    }
    return n;
}

// Installs an injector for as long as it lives.
class FaultScope {
public:
    explicit FaultScope(zanfo::sys::Faults& faults) { zanfo::sys::faults = &faults; }
    ~FaultScope() { zanfo::sys::faults = nullptr; }
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;
};

// The failures each call is tried with: an I/O error, a full disk, an
// interrupted call, and a read or write that does only half its work.
inline constexpr int kInjectedFaults[] = {EIO, ENOSPC, EINTR, zanfo::sys::Short};

inline std::string FaultName(int fault)
{
    return fault == zanfo::sys::Short ? "short transfer" : std::to_string(fault);
}

#ifndef _WIN32
// Open descriptors of this process: a run must give back every one it took.
inline int OpenDescriptors()
{
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        while (const dirent* entry = ::readdir(dir)) {
            // The thread's one watch for writes to inputs stays open from run to run.
            char target[64] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && std::string(target) == "anon_inode:inotify")
                continue;
            ++n;
        }
        ::closedir(dir);
    }
    return n;
}

// Gives a file everything a replace must keep, so that a run over it makes
// every call that keeping them takes: another owner (when root), an ACL entry
// and an extended attribute.
inline void GiveAttributes(const std::string& path)
{
    if (::geteuid() == 0) (void)!::chown(path.c_str(), 65534, 65534);
    ::setxattr(path.c_str(), "user.kept", "yes", 3, 0);
    if (acl_t acl = ::acl_from_text("u::rw-,u:65534:r--,g::r--,m::r--,o::---")) {
        ::acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl);
        ::acl_free(acl);
    }
}
#endif
