#include "PlatformInput.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>

#include "SysCall.h"

namespace zanfo::files {

int PlatformInput::Open(const std::string& path, InputKind kind)
{
    Close();
    int error = 0;
    owned_ = OpenInput(path, error, kind, &state_);
    if (!owned_.Valid()) return error;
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
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0) return;
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::inotify_add_watch(watch, self.c_str(), IN_MODIFY) < 0) {
        ::close(watch);
        return;
    }
    watch_ = watch;
}

bool PlatformInput::Changed() const
{
    if (ChangedSince(state_, fd_, source_ ? source_->Consumed() : 0)) return true;
    if (watch_ < 0) return false;
    // Only writes are asked for: any event at all is one (or an overflow of them).
    alignas(inotify_event) char events[sizeof(inotify_event) + NAME_MAX + 1];
    return ::read(watch_, events, sizeof events) > 0;
}

void PlatformInput::OpenStandardInput()
{
    Close();
    fd_ = STDIN_FILENO;
    state_ = StateOf(fd_);
    source_.emplace(fd_, state_.regular);
}

// Read to its end or not, closing loses nothing: a failing close is no error.
void PlatformInput::Close()
{
    if (watch_ >= 0) ::close(watch_);
    watch_ = -1;
    source_.reset();
    owned_.Close();
    fd_ = -1;
}

}  // namespace zanfo::files
