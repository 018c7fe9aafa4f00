#include "SecretBytes.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "Wipe.h"

namespace zanfo {
namespace {

std::atomic<bool> guarded{false};

// ---- Whole pages from the system, kept out of dumps --------------------------

#ifdef _WIN32

// Windows Error Reporting leaves registered blocks out of the dumps it takes
// (Windows 10 and later; looked up, so that an older system simply has none).
using ExcludeBlock = HRESULT(WINAPI*)(const void*, DWORD);
using IncludeBlock = HRESULT(WINAPI*)(const void*);

template <typename F>
F Kernel32(const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), name)));
}

std::uint8_t* Map(std::size_t bytes)
{
    void* p = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (!p) throw std::bad_alloc();
    static const auto exclude = Kernel32<ExcludeBlock>("WerRegisterExcludedMemoryBlock");
    if (guarded && exclude) exclude(p, DWORD(bytes));
    return static_cast<std::uint8_t*>(p);
}

// Windows shows no cheap way to tell the pages ever touched: all are wiped.
// Returns how many bytes were wiped.
std::size_t WipeTouched(std::uint8_t* bytes, std::size_t size)
{
    SecureZero(bytes, size);
    return size;
}

void Drop(std::uint8_t* bytes, std::size_t size) { ::VirtualAlloc(bytes, size, MEM_RESET, PAGE_READWRITE); }

void Unmap(std::uint8_t* bytes, std::size_t)
{
    static const auto include = Kernel32<IncludeBlock>("WerUnregisterExcludedMemoryBlock");
    if (guarded && include) include(bytes);
    ::VirtualFree(bytes, 0, MEM_RELEASE);
}

std::size_t PageSize()
{
    SYSTEM_INFO info;
    ::GetSystemInfo(&info);
    return info.dwPageSize;
}

#else

std::uint8_t* Map(std::size_t bytes)
{
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    if (guarded) ::madvise(p, bytes, MADV_DONTDUMP);
    return static_cast<std::uint8_t*>(p);
}

std::size_t PageSize() { return std::size_t(::sysconf(_SC_PAGESIZE)); }

// Wipes every page that is in memory: a page of a private mapping is in
// memory from its first touch until it is given back, so those are the ones
// that can hold anything. (One moved out to swap holds its bytes there; it is
// freed with the mapping.) A buffer of a megabyte that held a 4 KiB file
// costs the wipe of one page, not of all 256. Returns how many bytes were wiped.
std::size_t WipeTouched(std::uint8_t* bytes, std::size_t size)
{
    static const std::size_t page = PageSize();
    const std::size_t count = size / page;
    unsigned char small[512];
    std::vector<unsigned char> large;
    unsigned char* resident = small;
    if (count > sizeof small) {
        large.resize(count);
        resident = large.data();
    }
    if (::mincore(bytes, size, resident) != 0) {
        SecureZero(bytes, size);
        return size;
    }
    std::size_t wiped = 0;
    for (std::size_t i = 0; i < count;) {
        if (!(resident[i] & 1)) {
            ++i;
            continue;
        }
        std::size_t run = i;
        while (run < count && (resident[run] & 1)) ++run;
        SecureZero(bytes + i * page, (run - i) * page);
        wiped += (run - i) * page;
        i = run;
    }
    return wiped;
}

void Unmap(std::uint8_t* bytes, std::size_t size) { ::munmap(bytes, size); }

// Lets the pages go without letting the mapping go: they read as zeros again,
// and take no memory until touched.
void Drop(std::uint8_t* bytes, std::size_t size) { ::madvise(bytes, size, MADV_DONTNEED); }

#endif

std::size_t WholePages(std::size_t size)
{
    static const std::size_t page = PageSize();
    return (size + page - 1) / page * page;
}

// ---- Small secrets: slots in pages taken once ---------------------------------

// Keys and passwords are small and many (several for each file of a run);
// they take slots of a few sizes in pages that are taken once and never given
// back, so that making and freeing one costs no call to the system. (A call
// that changes the process's mappings waits while another thread maps memory:
// a cancelled run would wait seconds on the key derivation it leaves behind.)
// A slot is wiped whole as it is freed.
class Slots {
public:
    static constexpr std::size_t kSizes[] = {64, 256, 1024, 4096};
    static constexpr std::size_t kLargest = kSizes[std::size(kSizes) - 1];

    static Slots& Process()
    {
        static Slots* const slots = new Slots;  // never destroyed: a secret may outlive static destruction
        return *slots;
    }

    std::uint8_t* Take(std::size_t size)
    {
        const std::size_t kind = KindOf(size);
        const std::lock_guard lock(mutex_);
        if (!free_[kind].empty()) {
            std::uint8_t* slot = free_[kind].back();
            free_[kind].pop_back();
            return slot;
        }
        if (Left() < kSizes[kind]) {
            // What is left of the chunk goes to the smaller slots' lists.
            for (std::size_t k = std::size(kSizes); k-- > 0;)
                while (Left() >= kSizes[k]) {
                    free_[k].push_back(next_);
                    next_ += kSizes[k];
                }
            next_ = Map(kChunk);
            end_ = next_ + kChunk;
        }
        std::uint8_t* slot = next_;
        next_ += kSizes[kind];
        return slot;
    }

    void Give(std::uint8_t* slot, std::size_t size)
    {
        const std::size_t kind = KindOf(size);
        SecureZero(slot, kSizes[kind]);
        const std::lock_guard lock(mutex_);
        free_[kind].push_back(slot);
    }

private:
    static constexpr std::size_t kChunk = 64 * 1024;
    // The room left in the chunk being cut (none before the first).
    std::size_t Left() const { return std::size_t(end_ - next_); }
    static std::size_t KindOf(std::size_t size)
    {
        std::size_t kind = 0;
        while (kSizes[kind] < size) ++kind;
        return kind;
    }

    std::mutex mutex_;
    std::vector<std::uint8_t*> free_[std::size(kSizes)];
    std::uint8_t* next_ = nullptr;
    std::uint8_t* end_ = nullptr;
};

// ---- Buffers: mappings of their own, kept for the next one --------------------

// A buffer's mapping, once wiped and its pages let go, is kept for the next
// buffer of its size: a run of many small files maps its buffers once, and a
// buffer freed while another thread maps memory (the key derivation it left
// behind, 4 GiB at the highest work factor) does not wait for it. A few are
// kept; more are given back.
class Mappings {
public:
    static Mappings& Process()
    {
        static Mappings* const mappings = new Mappings;  // never destroyed, as Slots
        return *mappings;
    }

    std::uint8_t* Take(std::size_t size)
    {
        {
            const std::lock_guard lock(mutex_);
            for (auto it = kept_.begin(); it != kept_.end(); ++it)
                if (it->second == size) {
                    std::uint8_t* bytes = it->first;
                    kept_.erase(it);
                    return bytes;
                }
        }
        return Map(size);
    }

    void Give(std::uint8_t* bytes, std::size_t size)
    {
        const std::size_t wiped = WipeTouched(bytes, size);
        {
            const std::lock_guard lock(mutex_);
            if (kept_.size() < kKept) {
                // A few pages wiped stay for the next buffer (the next small
                // file's); more are given back, read as zeros when touched again.
                if (wiped > kKeptTouched) Drop(bytes, size);
                kept_.emplace_back(bytes, size);
                return;
            }
        }
        Unmap(bytes, size);
    }

private:
    static constexpr std::size_t kKept = 24;
    static constexpr std::size_t kKeptTouched = 64 * 1024;
    std::mutex mutex_;
    std::vector<std::pair<std::uint8_t*, std::size_t>> kept_;
};

}  // namespace

SecretBytes::SecretBytes(std::size_t size) : size_(size)
{
    if (!size) return;
    // Zeroed either way: new, or wiped when freed.
    bytes_ = size <= Slots::kLargest ? Slots::Process().Take(size) : Mappings::Process().Take(WholePages(size));
}

SecretBytes::~SecretBytes() { Release(); }

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept
{
    if (this != &other) {
        Release();
        Swap(other);
    }
    return *this;
}

void SecretBytes::Wipe()
{
    if (!bytes_) return;
    if (size_ <= Slots::kLargest)
        SecureZero(bytes_, size_);
    else
        WipeTouched(bytes_, WholePages(size_));
}

void SecretBytes::Release()
{
    if (!bytes_) return;
    if (size_ <= Slots::kLargest)
        Slots::Process().Give(bytes_, size_);
    else
        Mappings::Process().Give(bytes_, WholePages(size_));
    bytes_ = nullptr;
    size_ = 0;
}

void SecretBytes::Swap(SecretBytes& other) noexcept
{
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
}

void GuardSecrets(bool forDebugging)
{
    if (forDebugging) return;
#ifndef _WIN32
    // Not dumpable: no core file on a crash, no ptrace by the same user, and
    // /proc/PID/mem closed to them. Its own /proc/self stays open to it.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
    guarded = true;
}

void GuardSecretsUnlessDebugging()
{
    const char* asked = std::getenv("ZANFO_CORE_DUMPS");
    GuardSecrets(asked && std::string_view(asked) == "1");
}

bool SecretsGuarded()
{
#ifndef _WIN32
    return guarded && ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) == 0;
#else
    return guarded;
#endif
}

}  // namespace zanfo
