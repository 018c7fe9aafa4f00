#include "OutputPlace.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <deque>
#include <optional>

#include "SysCall.h"

namespace zanfo::files {
namespace {

// The kernel's own bound on links followed in one lookup.
constexpr int kMaxLinks = 40;

std::deque<std::string> Components(const std::string& path)
{
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

bool Under(const std::string& path, const std::string& top)
{
    return path.compare(0, top.size(), top) == 0 && (path.size() == top.size() || path[top.size()] == '/');
}

// /proc and /dev hold streams, devices and other processes' descriptors: a name
// there is never a file of the user's to replace. A file system mounted below
// /dev for files (/dev/shm, where a restored file may stay in memory) is not
// /dev's own, and is a folder like any other.
bool InSystemTree(int folder, const struct stat& here)
{
    struct statfs fs;
    if (sys::Fstatfs(folder, &fs) == 0 &&
        (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC || fs.f_type == DEVPTS_SUPER_MAGIC))
        return true;
    // /dev's own file system, looked up once.
    static const std::optional<dev_t> devices = []() -> std::optional<dev_t> {
        struct stat dev;
        if (sys::Stat(AT_FDCWD, "/dev", &dev, 0) != 0) return std::nullopt;
        return dev.st_dev;
    }();
    if (devices && here.st_dev == *devices) return true;
    // The path is the costly question; a run of many files asks it of the
    // same folder again and again, and a folder (its device and number) does
    // not move into /proc.
    thread_local FileId outsideProc{~0ull, ~0ull};
    if (IdOf(here) == outsideProc) return false;
    if (Under(PathOf(folder), "/proc")) return true;
    outsideProc = IdOf(here);
    return false;
}

// The kernel's protected-symlinks rule: in a sticky, world-writable folder a
// link is followed only by its owner, or when the folder's owner owns it.
bool MayFollow(int folder, const struct stat& link)
{
    struct stat dir;
    if (sys::Fstat(folder, &dir) != 0) return false;
    const bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
    return !shared || link.st_uid == ::geteuid() || link.st_uid == dir.st_uid;
}

UniqueFd OpenFolder(int at, const char* name)
{
    return UniqueFd(sys::OpenAt(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder part of `path` in one call, when no symbolic link lies on the
// way: the walk below would find the very same folder, component by
// component. Opened for reading where it may be, so that the commit can
// flush the folder through it. Nothing (invalid) when a link lies on the way,
// or on any error, or on a kernel without openat2: the walk then decides.
UniqueFd OpenFolderWithoutLinks(const std::string& folder)
{
    for (const std::uint64_t flags : {O_RDONLY | O_DIRECTORY | O_CLOEXEC, O_PATH | O_DIRECTORY | O_CLOEXEC}) {
        const int fd = sys::OpenWithoutLinks(folder.c_str(), flags);
        if (fd >= 0) return UniqueFd(fd);
        if (errno != EACCES) break;
    }
    return UniqueFd();
}

}  // namespace

std::string OutputPlace::FolderPath() const { return PathOf(folder.Get()); }

std::string OutputPlace::FullPath() const
{
    const std::string dir = FolderPath();
    return (dir == "/" ? "" : dir) + "/" + name;
}

int FindOutputPlace(const std::string& path, OutputPlace& place)
{
    place = OutputPlace();
    if (path.empty()) return ENOENT;
    if (path.size() >= PATH_MAX) return ENAMETOOLONG;
    if (path.back() == '/') return EISDIR;

    std::deque<std::string> rest = Components(path);
    const std::size_t slash = path.rfind('/');
    UniqueFd folder = OpenFolderWithoutLinks(slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash));
    if (folder.Valid())
        rest = {rest.back()};
    else
        folder = OpenFolder(AT_FDCWD, path[0] == '/' ? "/" : ".");
    if (!folder.Valid()) return errno;
    int links = 0;
    bool throughLink = false;
    while (!rest.empty()) {
        const std::string part = std::move(rest.front());
        rest.pop_front();
        const bool last = rest.empty();
        if (part == "." && !last) continue;
        if (last && (part == "." || part == "..")) return EISDIR;
        if (part.size() > NAME_MAX) return ENAMETOOLONG;
        if (last) {
            struct stat here;
            if (sys::Fstat(folder.Get(), &here) != 0) return errno;
            if (InSystemTree(folder.Get(), here)) {
                place.refusal = "it names a stream or a device, not a file";
                return EINVAL;
            }
            place.folderId = IdOf(here);
        }

        struct stat st;
        if (sys::Stat(folder.Get(), part.c_str(), &st) != 0) {
            if (errno != ENOENT || !last) return errno;
            if (throughLink) {
                place.refusal = "it is a link to a file that does not exist";
                return ENOENT;
            }
            place.folder = std::move(folder);
            place.name = part;
            break;
        }
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks) return ELOOP;
            if (!MayFollow(folder.Get(), st)) {
                place.refusal = "it is a link that another user made in a shared folder";
                return EACCES;
            }
            char target[PATH_MAX];
            const ssize_t n = sys::ReadLinkAt(folder.Get(), part.c_str(), target, sizeof target - 1);
            if (n <= 0) return n == 0 ? ENOENT : errno;
            const std::string text(target, std::size_t(n));
            if (last && text.back() == '/') return EISDIR;
            std::deque<std::string> parts = Components(text);
            rest.insert(rest.begin(), parts.begin(), parts.end());
            if (text[0] == '/') folder = OpenFolder(AT_FDCWD, "/");
            if (!folder.Valid()) return errno;
            throughLink = true;
            continue;
        }
        if (!last) {
            folder = OpenFolder(folder.Get(), part.c_str());
            if (!folder.Valid()) return errno;
            continue;
        }
        if (S_ISDIR(st.st_mode)) return EISDIR;
        place.folder = std::move(folder);
        place.name = part;
        place.exists = true;
        place.old = st;
    }
    if (place.exists && !S_ISREG(place.old.st_mode)) {
        place.refusal = "it is not a regular file";
        return EINVAL;
    }
    if (place.exists && sys::AccessAt(place.folder.Get(), place.name.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    if (place.exists) return StampAt(place.folder.Get(), place.name.c_str(), place.oldStamp);
    return 0;
}

}  // namespace zanfo::files
