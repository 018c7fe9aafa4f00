#include "PlatformOutput.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>

#include "base/IoError.h"
#include "KeepAttributes.h"
#include "SysCall.h"

namespace zanfo::files {
namespace {

std::string HiddenName()
{
    static std::random_device device;
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<int> pick(0, sizeof kChars - 2);
    std::string suffix(8, '0');
    for (char& c : suffix) c = kChars[pick(device)];
    return ".zanfo-" + suffix + ".tmp";
}

// Holds off the signals that end a run politely while a name moves, so the
// two steps of a replace are not torn apart by a Ctrl-C between them.
class QuietSignals {
public:
    QuietSignals()
    {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
    }
    ~QuietSignals() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

private:
    sigset_t saved_;
};


// The helper's answer when the file at the output name is not the one that
// Open checked (an exit status, beside the errno values).
constexpr int NotTheFileChecked = 250;

}  // namespace

}  // namespace zanfo::files

namespace zanfo {

// A descriptor of a folder on each file system a commit left its flush to.
struct LaterFlush::Impl {
    std::mutex mutex;
    std::map<dev_t, files::UniqueFd> folders;

    void Note(int folder)
    {
        struct stat st;
        if (sys::Fstat(folder, &st) != 0) return;
        const std::lock_guard lock(mutex);
        if (folders.count(st.st_dev)) return;
        const int fd = sys::OpenAt(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) folders.emplace(st.st_dev, files::UniqueFd(fd));
    }
};

LaterFlush::LaterFlush() : impl_(std::make_unique<Impl>()) {}
LaterFlush::~LaterFlush() { Flush(); }

int LaterFlush::Flush()
{
    const std::lock_guard lock(impl_->mutex);
    int error = 0;
    for (auto& [device, folder] : impl_->folders)
        if (sys::SyncFs(folder.Get()) != 0 && !error) error = errno;
    impl_->folders.clear();
    return error;
}

}  // namespace zanfo

namespace zanfo::files {

PlatformOutput::~PlatformOutput() { Discard(); }

int PlatformOutput::Open(const std::string& path, Access access)
{
    Discard();
    access_ = access;
    if (const int error = FindOutputPlace(path, place_)) return error;

    // A plain file is readable by its owner only; a protected one gets the usual
    // permissions (the umask applies), or later those of the file it replaces.
    const mode_t mode = access == Access::OwnerOnly ? 0600 : 0666;
    int error = CreateUnnamed(mode);
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) error = CreateNamed(mode);
    if (error) return error;
    sink_ = std::make_unique<FileSink>(fd_.Get(), true);  // a file made here is a regular one
    return 0;
}

// An unnamed file has no name to leave behind: if the process dies, the kernel
// frees it.
int PlatformOutput::CreateUnnamed(mode_t mode)
{
    const int fd = sys::OpenAt(place_.folder.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd < 0) return errno;
    fd_ = UniqueFd(fd);
    return 0;
}

int PlatformOutput::CreateNamed(mode_t mode)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = HiddenName();
        const int fd = sys::OpenAt(place_.folder.Get(), name.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return errno;
        }
        fd_ = UniqueFd(fd);
        temporary_ = std::move(name);
        return 0;
    }
    return EEXIST;
}

void PlatformOutput::KeepOldAttributes()
{
    const bool ownerOnly = access_ == Access::OwnerOnly;
    if (!place_.exists) {
        if (ownerOnly) KeepAttributes(-1, nullptr, fd_.Get(), true);
        return;
    }
    // The earlier file, by its name in the checked folder, and only if it is still
    // the file that was checked. One this process may not read keeps what stat tells.
    const UniqueFd old(sys::OpenAt(place_.folder.Get(), place_.name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    const bool same = old.Valid() && sys::Fstat(old.Get(), &st) == 0 && IdOf(st) == IdOf(place_.old);
    KeepAttributes(same ? old.Get() : -1, &place_.old, fd_.Get(), ownerOnly);
}

// Links the unnamed file in at `name`, which must be free: a link is never
// made over a name. Returns 0 or an errno value. Allocates nothing: it also
// runs in the child of vfork() below.
int PlatformOutput::LinkIn(const char* name, const char* self) const
{
    const int folder = place_.folder.Get();
    // Linking a descriptor in needs CAP_DAC_READ_SEARCH; the /proc form does not.
    if (sys::LinkAt(fd_.Get(), "", folder, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return errno;
    return sys::LinkAt(AT_FDCWD, self, folder, name, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Gives the new file the output name only while that name is free.
int PlatformOutput::TakeFreeName(const char* /*hidden*/, const char* self) const
{
    if (!Named()) return LinkIn(place_.name.c_str(), self);
    const int folder = place_.folder.Get();
    if (sys::RenameAt2(folder, temporary_.c_str(), folder, place_.name.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // No RENAME_NOREPLACE on this file system: a hard link, then the hidden
    // name goes.
    if (sys::LinkAt(folder, temporary_.c_str(), folder, place_.name.c_str(), 0) != 0) return errno;
    sys::UnlinkAt(folder, temporary_.c_str());
    return 0;
}

// Puts the new file at the output name in place of the earlier file, only
// while that is still the file that Open checked: the two change names in one
// step, and if what left the name is some other file, they change back. No
// call links a file over an existing name, so an unnamed new file first gets
// the hidden name.
int PlatformOutput::ReplaceChecked(const char* hidden, const char* self) const
{
    const int folder = place_.folder.Get();
    const char* fresh = Named() ? temporary_.c_str() : hidden;
    if (!Named())
        if (const int error = LinkIn(hidden, self)) return error;
    // The new file's hidden name goes with it when it does not take the output
    // name (a named one goes with Discard).
    const auto fail = [&](int error) {
        if (!Named()) sys::UnlinkAt(folder, hidden);
        return error;
    };
    // The file at a name is the one checked, unchanged; or, after it moved
    // (which counts as a change), at least the same file.
    const auto checked = [&](const char* name, bool moved) {
        FileStamp now;
        return StampAt(folder, name, now) == 0 && (moved ? now.SameLife(place_.oldStamp) : now == place_.oldStamp);
    };
    if (!checked(place_.name.c_str(), false)) return fail(NotTheFileChecked);
    if (sys::RenameAt2(folder, fresh, folder, place_.name.c_str(), RENAME_EXCHANGE) == 0) {
        int error = NotTheFileChecked;
        if (checked(fresh, true)) {
            if (sys::UnlinkAt(folder, fresh) == 0) return 0;
            error = errno;
        }
        sys::RenameAt2(folder, fresh, folder, place_.name.c_str(), RENAME_EXCHANGE);
        return fail(error);
    }
    if (errno != EINVAL && errno != ENOSYS) return fail(errno);
    // No exchange on this file system: the check above and the rename are two steps.
    if (sys::RenameAt(folder, fresh, folder, place_.name.c_str()) == 0) return 0;
    return fail(errno);
}

// Runs a step of the commit in a child (vfork: no copy of this process's
// memory): killed half-way through a step, this process would leave the new
// file, plain text perhaps, under a hidden name; the child goes on and
// finishes the step whatever happens to its parent. This process waits for
// it, so the commit stays synchronous; the child's exit status is its errno value.
int PlatformOutput::SurvivingDeath(int (PlatformOutput::*step)(const char*, const char*) const, const char* hidden,
                               const char* self) const
{
    const pid_t child = ::vfork();
    if (child == 0) ::_exit((this->*step)(hidden, self));
    if (child < 0) return (this->*step)(hidden, self);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : EIO;
}

PlatformOutput::Outcome PlatformOutput::Commit(const ReplaceRule& rule)
{
    Outcome outcome;
    sink_->Flush();
    KeepOldAttributes();
    // The data reach the disk before the name moves, so a crash leaves the old
    // file or the new one, never a hole. A new name may leave both flushes to
    // the run's end.
    LaterFlush* const later = place_.exists ? nullptr : rule.flushLater;
    if (!later && sys::Fsync(fd_.Get()) != 0 && errno != EINVAL) throw IoError::FromErrno(errno);

    outcome.replaced = place_.exists;
    outcome.otherLinks = place_.exists && place_.old.st_nlink > 1;
    outcome.ownerNotKept = place_.exists && access_ == Access::OwnerOnly && place_.old.st_uid != ::geteuid();
    TrashedFile trashed;
    bool free = !place_.exists;
    if (place_.exists && rule.toTrash) {
        const int error = MoveToTrash(place_.folder.Get(), place_.name, place_.oldStamp, trashed);
        if (error == ESTALE) throw IoError::OutputMoved(IoError::Why::NotTheFileChecked);
        free = outcome.movedAside = error == 0;
        if (error && rule.forGood && !rule.forGood(FullPath())) {
            Discard();
            return outcome;
        }
    }
    {
        // A hidden name only for a replace (the system's randomness is slow to ask).
        const std::string hidden = free ? std::string() : HiddenName();
        const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
        int error;
        if (!free || Named()) {
            const QuietSignals quiet;
            error = free ? SurvivingDeath(&PlatformOutput::TakeFreeName, nullptr, self.c_str())
                         : SurvivingDeath(&PlatformOutput::ReplaceChecked, hidden.c_str(), self.c_str());
        } else {
            error = TakeFreeName(nullptr, self.c_str());  // one step: nothing to tear apart
        }
        if (error) {
            // The name goes back to the earlier file that went to the Trash.
            if (outcome.movedAside) PutBack(trashed, place_.folder.Get(), place_.name);
            if (error == EEXIST && free) throw IoError::OutputMoved(IoError::Why::NameTaken);
            if (error == NotTheFileChecked) throw IoError::OutputMoved(IoError::Why::NotTheFileChecked);
            throw IoError::FromErrno(error);
        }
        temporary_.clear();
    }
    outcome.committed = true;

    // The bytes are on the disk (fsync above), or will be at the run's end:
    // a failing close can no longer lose them.
    sink_.reset();
    sys::Close(fd_.Release());
    if (later) {
        later->impl_->Note(place_.folder.Get());
        return outcome;
    }
    // The new name reaches the disk too: through the folder's own descriptor
    // when it was opened for reading, else through one opened for this.
    if (sys::Fsync(place_.folder.Get()) != 0 && errno == EBADF) {
        const UniqueFd folder(sys::OpenAt(place_.folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.Valid()) sys::Fsync(folder.Get());
    }
    return outcome;
}

void PlatformOutput::Discard()
{
    sink_.reset();
    if (fd_.Valid()) sys::Close(fd_.Release());
    if (Named()) {
        sys::UnlinkAt(place_.folder.Get(), temporary_.c_str());
        temporary_.clear();
    }
}

}  // namespace zanfo::files

namespace zanfo {

OutputCheck CheckOutput(const std::string& path)
{
    files::OutputPlace place;
    OutputCheck check;
    check.error = files::FindOutputPlace(path, place);
    check.refusal = place.refusal;
    if (check.error) return check;
    check.exists = place.exists;
    if (place.exists) check.existing = place.oldStamp;
    check.key = {place.folderId, place.name};
    return check;
}

}  // namespace zanfo
