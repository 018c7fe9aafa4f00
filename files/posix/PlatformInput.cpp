#include "PlatformInput.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <vector>

#include "SysCall.h"
#include "Trash.h"

namespace zanfo::files {
namespace {

// Closing an inotify instance waits for the kernel's grace period (several
// milliseconds) once a watch was removed from it. So no instance is closed
// while the program runs: a thread's goes back here when the thread ends, for
// the next thread to take, and the process's end lets them all go at once.
class SpareInstances {
public:
    int Take()
    {
        std::lock_guard lock(mutex_);
        if (spare_.empty()) return ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        const int instance = spare_.back();
        spare_.pop_back();
        return instance;
    }
    void Give(int instance)
    {
        std::lock_guard lock(mutex_);
        spare_.push_back(instance);
    }

private:
    std::mutex mutex_;
    std::vector<int> spare_;
};

// Left to the end of the process, never destroyed: a thread may still give its
// instance back while static objects are torn down.
SpareInstances& Spares()
{
    static auto* spares = new SpareInstances;
    return *spares;
}

// One inotify instance per thread, for every input that thread reads: a watch
// is added as an input opens and removed as it closes.
class WriteWatch {
public:
    WriteWatch() = default;
    WriteWatch(const WriteWatch&) = delete;
    WriteWatch& operator=(const WriteWatch&) = delete;
    ~WriteWatch()
    {
        if (instance_ >= 0) Spares().Give(instance_);
    }

    // A watch for writes to the open file `fd`, or -1 without one.
    int Add(int fd)
    {
        if (instance_ < 0) instance_ = Spares().Take();
        if (instance_ < 0) return -1;
        Drain(-1);  // what earlier inputs left is nobody's now
        // Through this thread's own entry: the process's would have every
        // worker's lookups meet on the one task they all resolve to.
        const std::string own = "/proc/thread-self/fd/" + std::to_string(fd);
        const int watch = ::inotify_add_watch(instance_, own.c_str(), IN_MODIFY);
        if (watch >= 0 || errno != ENOENT) return watch;
        const std::string self = "/proc/self/fd/" + std::to_string(fd);  // a kernel before 3.17
        return ::inotify_add_watch(instance_, self.c_str(), IN_MODIFY);
    }

    // Whether `watch` heard a write since it was added (an overflow counts as one).
    bool Heard(int watch) { return Drain(watch); }

    void Remove(int watch)
    {
        if (watch >= 0) ::inotify_rm_watch(instance_, watch);
    }

private:
    // Reads every event waiting; true when one is a write to `watch`.
    bool Drain(int watch)
    {
        bool heard = false;
        alignas(inotify_event) char events[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (ssize_t n; (n = ::read(instance_, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                heard |= (event->mask & IN_Q_OVERFLOW) || (event->wd == watch && (event->mask & IN_MODIFY));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return heard;
    }

    int instance_ = -1;
};

thread_local WriteWatch writes;

}  // namespace

int PlatformInput::Open(const std::string& path, InputKind kind)
{
    Close();
    int error = 0;
    UniqueFd fd = OpenInput(path, error, kind, &state_);
    return Opened(std::move(fd), error);
}

int PlatformInput::Open(const Found& found)
{
    Close();
    int error = 0;
    UniqueFd fd = OpenInput(found, error, &state_);
    return Opened(std::move(fd), error);
}

// Only an input that is read needs its watch: adding one and taking it away
// costs the kernel more than the open itself.
int PlatformInput::TryOpen(const std::string& path, InputKind kind)
{
    int error = 0;
    const UniqueFd fd = OpenInput(path, error, kind);
    return fd.Valid() ? 0 : error;
}

int PlatformInput::TryOpen(const Found& found)
{
    int error = 0;
    const UniqueFd fd = OpenInput(found, error);
    return fd.Valid() ? 0 : error;
}

int PlatformInput::Opened(UniqueFd fd, int error)
{
    if (!fd.Valid()) return error;
    owned_ = std::move(fd);
    fd_ = owned_.Get();
    if (state_.regular) {
        Watch();
        state_ = StateOf(fd_);  // as it is now that every later write is heard
    }
    source_.emplace(fd_, state_.regular);
    return 0;
}

// The times and the size tell most changes, but not all: a writer may put the
// modification time back, and a file system with whole-second times shows two
// writes in one second as one. The kernel tells every write (not one through
// a memory map, which no notification sees). Without a watch (the user's
// watches used up, no /proc) the times still judge.
void PlatformInput::Watch()
{
    if (sys::Inject(sys::Call::Watch) > 0) return;
    watch_ = writes.Add(fd_);
}

bool PlatformInput::Changed() const
{
    if (ChangedSince(state_, fd_, source_ ? source_->Consumed() : 0)) return true;
    return watch_ >= 0 && writes.Heard(watch_);
}

void PlatformInput::OpenStandardInput()
{
    Close();
    fd_ = STDIN_FILENO;
    state_ = StateOf(fd_);
    source_.emplace(fd_, state_.regular);
}

// Read to its end or not, closing loses nothing: a failing close is no error.
int PlatformInput::MoveToTrash(const std::string& path)
{
    const bool changed = !IsOpen() || Changed();
    const InputState opened = state_;
    Close();
    if (changed || !opened.regular) return kNotTheFileRead;
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return EISDIR;
    const std::string folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int folder = sys::OpenAt(AT_FDCWD, folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return errno;
    const UniqueFd folderFd(folder);
    // The file at the name now, as the Trash will check it once more just
    // before it moves: it must be the one read, not changed since.
    FileStamp stamp;
    if (const int error = StampAt(folder, name.c_str(), stamp)) return error == ENOENT ? kNotTheFileRead : error;
    if (stamp.id != opened.id || stamp.changedSeconds != opened.changedSeconds ||
        stamp.changedNanoseconds != opened.changedNanoseconds)
        return kNotTheFileRead;
    TrashedFile trashed;
    return files::MoveToTrash(folder, name, stamp, trashed);
}

void PlatformInput::Close()
{
    writes.Remove(watch_);
    watch_ = -1;
    source_.reset();
    owned_.Close();
    fd_ = -1;
}

}  // namespace zanfo::files
