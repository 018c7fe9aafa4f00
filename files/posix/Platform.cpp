#include "files/Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "FileIo.h"
#include "files/ReadWhole.h"
#include "SysCall.h"

namespace zanfo {

int SystemCodePage() { return 1252; }

unsigned AvailableThreads()
{
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

std::uint64_t AvailableMemory()
{
    // The kernel's own estimate: free memory and the caches it would drop.
    if (FILE* info = std::fopen("/proc/meminfo", "r")) {
        char line[128];
        unsigned long long kib = 0;
        while (std::fgets(line, sizeof line, info))
            if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) break;
        std::fclose(info);
        if (kib) return std::uint64_t(kib) * 1024;
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES), size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? std::uint64_t(pages) * std::uint64_t(size) : 0;
}

std::thread StartQuietThread(std::function<void()> body)
{
    if (sys::Inject(sys::Call::Thread) > 0) throw std::system_error(errno, std::generic_category(), "thread");
    sigset_t quiet, old;
    ::sigfillset(&quiet);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) ::sigdelset(&quiet, fault);
    ::pthread_sigmask(SIG_BLOCK, &quiet, &old);
    try {
        std::thread thread(std::move(body));
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return thread;
    } catch (...) {
        ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
        throw;
    }
}

namespace {

// A walk down from one folder: each folder opened from its parent's
// descriptor without following a link, so that a folder swapped for a link
// while the walk goes on is not entered; regular files are taken with what
// the system says they are, for the run to hold them to.
class Walk {
public:
    explicit Walk(std::vector<FoundFile>& files) : files_(files) {}
    std::string error;

    // Lists the folder open at `fd` (which it takes) shown as `shown`, that
    // the system names `real`.
    void Folder(int fd, const std::string& shown, const std::string& real)
    {
        struct stat st;
        if (sys::Fstat(fd, &st) != 0 || !seen_.insert(files::IdOf(st)).second) {
            sys::Close(fd);
            return;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            sys::Close(fd);
            return Note(errno);
        }
        std::vector<std::pair<std::string, bool>> below;  // names, and whether each is a folder
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            unsigned char type = entry->d_type;
            if (type == DT_REG || type == DT_UNKNOWN) {
                // The look that holds the file to what it is now; it also
                // tells the kind where the listing does not.
                if (sys::Stat(::dirfd(dir), entry->d_name, &st) != 0) continue;
                if (S_ISREG(st.st_mode))
                    files_.push_back({Join(shown, name), {Join(real, name), files::IdOf(st)}});
                else if (S_ISDIR(st.st_mode))
                    below.emplace_back(name, true);
            } else if (type == DT_DIR) {
                below.emplace_back(name, true);
            }
            errno = 0;
        }
        if (errno) Note(errno);
        for (const auto& [name, folder] : below) {
            const int sub = sys::OpenAt(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
                Folder(sub, Join(shown, name), Join(real, name));
            else if (errno != EACCES && errno != ELOOP && errno != ENOTDIR && errno != ENOENT)
                Note(errno);  // one this user may not read is left out, as one gone or swapped for a link
        }
        ::closedir(dir);
    }

private:
    static std::string Join(const std::string& folder, std::string_view name)
    {
        std::string path = folder;
        if (path.empty() || path.back() != '/') path += '/';
        path += name;
        return path;
    }
    void Note(int code)
    {
        if (error.empty()) error = std::strerror(code);
    }

    std::vector<FoundFile>& files_;
    std::set<FileId> seen_;
};

}  // namespace

std::vector<FoundFile> FilesBelow(const std::string& folder, std::string& error)
{
    std::vector<FoundFile> files;
    Walk walk(files);
    const int top = sys::OpenAt(AT_FDCWD, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0) {
        error = std::strerror(errno);
        return files;
    }
    // The folder as given may lie behind links (the user's own); below it none is followed.
    std::string real = files::PathOf(top);
    if (real.empty() || real.front() != '/') real = folder;
    walk.Folder(top, folder, real);
    error = walk.error;
    std::sort(files.begin(), files.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
    return files;
}

bool MakeFolders(const std::string& path)
{
    if (sys::Inject(sys::Call::Mkdir) > 0) return false;
    std::error_code failed;
    std::filesystem::create_directories(path, failed);
    return std::filesystem::is_directory(path, failed);
}

struct StandardOutput::Impl {
    files::FileSink sink{STDOUT_FILENO};
};

StandardOutput::StandardOutput() : impl_(std::make_unique<Impl>()) {}
StandardOutput::~StandardOutput() = default;
ByteSink& StandardOutput::Sink() { return impl_->sink; }
void StandardOutput::Flush() { impl_->sink.Flush(); }

bool StandardOutputIs(const std::string& path)
{
    struct stat in, out;
    return sys::Stat(AT_FDCWD, path.c_str(), &in, 0) == 0 && sys::Fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) &&
           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

int ReadSecretFile(const std::string& path, std::size_t limit, SecretBytes& into, bool& othersMayRead,
                   const char*& refusal)
{
    refusal = nullptr;
    const int fd = sys::OpenAt(AT_FDCWD, path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    const files::UniqueFd file(fd);
    struct stat st;
    if (sys::Fstat(fd, &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) {
        refusal = "not a regular file";
        return EINVAL;
    }
    // Another user who may write it (or own it) could have put a key of
    // theirs there; a group's or everyone's write bit, too.
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) {
        refusal = "another user may write it";
        return EPERM;
    }
    if (std::uint64_t(st.st_size) > limit) {
        refusal = "too large for a key file";
        return EFBIG;
    }
    othersMayRead = (st.st_mode & (S_IRGRP | S_IROTH)) != 0;
    return files::ReadWhole(
        std::size_t(st.st_size),
        [fd](std::uint8_t* to, std::size_t room, int& error) -> long {
            for (;;) {
                const ssize_t n = sys::Read(fd, to, room);
                if (n >= 0) return long(n);
                if (errno != EINTR) {
                    error = errno;
                    return -1;
                }
            }
        },
        into, refusal);
}

}  // namespace zanfo
