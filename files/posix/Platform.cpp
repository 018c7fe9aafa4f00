#include "files/Platform.h"

#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "FileIo.h"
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

std::vector<std::string> FilesBelow(const std::string& folder, std::string& error)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::set<std::pair<dev_t, ino_t>> seen;
    struct stat st;
    if (sys::Stat(AT_FDCWD, folder.c_str(), &st, 0) == 0) seen.insert({st.st_dev, st.st_ino});
    std::error_code failed;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, failed), end;
         !failed && it != end; it.increment(failed)) {
        // The kind as the folder's listing gives it (no call per file where
        // the file system tells it); links are not followed, to files or folders.
        std::error_code unknown;
        if (it->is_symlink(unknown)) continue;
        if (it->is_directory(unknown)) {
            if (sys::Stat(AT_FDCWD, it->path().c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
                !seen.insert({st.st_dev, st.st_ino}).second)
                it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file(unknown)) files.push_back(it->path().string());
    }
    error = failed ? failed.message() : std::string();
    std::sort(files.begin(), files.end());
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

}  // namespace zanfo
