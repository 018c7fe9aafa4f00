#include "Trash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <string_view>

#include "SysCall.h"

namespace zanfo::files {
namespace {

// What a Trash folder must not allow others: any access at all. A folder
// they may write is refused even where it could be closed: they may have
// been in it already.
constexpr mode_t kNoAccess = S_IRWXG | S_IRWXO;
constexpr mode_t kNoWriting = S_IWGRP | S_IWOTH;

bool Same(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The longest name a file in the Trash may have: its info file adds ".trashinfo".
constexpr std::size_t kLongestName = NAME_MAX - std::string_view(".trashinfo").size();

// Opens `name` in `at` as a folder of this user's that allows others nothing,
// never through a link; makes it (0700) when missing. `closable`: one of the
// user's own that others may only read or enter is closed to them and taken.
UniqueFd OwnFolder(int at, const char* name, bool closable)
{
    const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd folder(sys::OpenAt(at, name, flags));
    if (!folder.Valid() && errno == ENOENT) {
        if (sys::MkdirAt(at, name, 0700) != 0 && errno != EEXIST) return {};
        folder = UniqueFd(sys::OpenAt(at, name, flags));
    }
    struct stat st;
    if (!folder.Valid() || sys::Fstat(folder.Get(), &st) != 0) return {};
    const bool own = st.st_uid == ::geteuid();
    if (own && (st.st_mode & kNoAccess) && closable && !(st.st_mode & kNoWriting)) {
        const UniqueFd open(sys::OpenAt(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (open.Valid() && sys::Fchmod(open.Get(), 0700) == 0) st.st_mode &= ~kNoAccess;
    }
    if (!own || (st.st_mode & kNoAccess)) {
        errno = EXDEV;
        return {};
    }
    return folder;
}

// A Trash folder with its files/ and info/, all of them this user's alone.
bool OpenTrash(int at, const char* name, bool closable, TrashedFile& trashed)
{
    const UniqueFd trash = OwnFolder(at, name, closable);
    if (!trash.Valid()) return false;
    trashed.files = OwnFolder(trash.Get(), "files", closable);
    trashed.info = OwnFolder(trash.Get(), "info", closable);
    return trashed.files.Valid() && trashed.info.Valid();
}

// The folder that holds user data: $XDG_DATA_HOME when it is an absolute
// path, else ~/.local/share. `fromHome`: the home itself must already exist.
std::string DataHome(bool& fromHome)
{
    fromHome = false;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return {};
    fromHome = true;
    return std::string(home) + "/.local/share";
}

enum class Home { NotHere, Untrusted, Open };

// The home Trash, when the file is on the home's file system. The folders up
// to it that are missing are made (0700), but never the home itself.
Home HomeTrash(dev_t device, TrashedFile& trashed)
{
    bool fromHome;
    const std::string path = DataHome(fromHome);
    if (path.empty()) return Home::NotHere;
    if (fromHome) {
        struct stat home;
        if (sys::Stat(AT_FDCWD, std::getenv("HOME"), &home, 0) != 0 || !S_ISDIR(home.st_mode)) return Home::NotHere;
    }
    std::deque<std::string> parts;
    for (std::size_t start = 1; start <= path.size();) {
        const std::size_t slash = std::min(path.find('/', start), path.size());
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    // The nearest folder that exists tells the file system the Trash is on.
    UniqueFd at(sys::OpenAt(AT_FDCWD, "/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    while (at.Valid() && !parts.empty()) {
        UniqueFd next(sys::OpenAt(at.Get(), parts.front().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!next.Valid()) break;
        at = std::move(next);
        parts.pop_front();
    }
    struct stat st;
    if (!at.Valid() || sys::Fstat(at.Get(), &st) != 0 || st.st_dev != device) return Home::NotHere;
    for (const std::string& part : parts) {
        if (sys::MkdirAt(at.Get(), part.c_str(), 0700) != 0 && errno != EEXIST) return Home::Untrusted;
        at = UniqueFd(sys::OpenAt(at.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!at.Valid()) return Home::Untrusted;
    }
    // Never in a folder where others could swap the Trash for one of theirs.
    if (sys::Fstat(at.Get(), &st) != 0 || ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX))) return Home::Untrusted;
    // A home Trash the user opened to reading is closed again: what it takes
    // from a private folder must not become readable by others.
    if (!OpenTrash(at.Get(), "Trash", true, trashed)) return Home::Untrusted;
    return sys::Fstat(trashed.files.Get(), &st) == 0 && st.st_dev == device ? Home::Open : Home::Untrusted;
}

// The top of the file system that holds `folder`: the last folder up from it
// on the same device.
UniqueFd TopOf(int folder)
{
    UniqueFd here(sys::OpenAt(folder, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat st;
    if (!here.Valid() || sys::Fstat(here.Get(), &st) != 0) return {};
    for (;;) {
        UniqueFd up(sys::OpenAt(here.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        if (!up.Valid() || sys::Fstat(up.Get(), &above) != 0) return {};
        if (above.st_dev != st.st_dev || Same(above, st)) return here;
        here = std::move(up);
        st = above;
    }
}

// $topdir/.Trash/$uid, only where the administrator's .Trash is a real folder
// with the sticky bit (owned by root or by this user); else $topdir/.Trash-$uid.
bool TopTrash(int top, TrashedFile& trashed)
{
    const std::string uid = std::to_string(::geteuid());
    const UniqueFd shared(sys::OpenAt(top, ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (shared.Valid() && sys::Fstat(shared.Get(), &st) == 0 && (st.st_mode & S_ISVTX) &&
        (st.st_uid == 0 || st.st_uid == ::geteuid())) {
        if (OpenTrash(shared.Get(), uid.c_str(), false, trashed)) return true;
        trashed = TrashedFile();
    }
    return OpenTrash(top, (".Trash-" + uid).c_str(), false, trashed);
}

// A path as a trashinfo file writes it: escaped as in a URI, slashes kept.
std::string Escaped(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::string_view("-_.!~*'()/").find(char(c)) != std::string_view::npos) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Now()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

bool WriteAllTo(int fd, const std::string& text)
{
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = sys::Write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return true;
}

// The name a file takes in the Trash at its `n`th try: NAME, then NAME.2,
// NAME.3, ...; a name too long for its info file is shortened before its
// extension (at a whole character), so that it still opens as the same kind.
std::string TrashName(const std::string& name, int n)
{
    const std::string suffix = n == 1 ? std::string() : "." + std::to_string(n);
    if (name.size() + suffix.size() <= kLongestName) return name + suffix;
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.size() - dot > 32) dot = name.size();
    const std::string extension = name.substr(dot);
    std::size_t keep = kLongestName - suffix.size() - extension.size();
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;  // not inside a character
    return name.substr(0, keep) + extension + suffix;
}

// Reserves `candidate` in the Trash by making its info file, as the rules
// ask. Returns 0 or an errno value (EEXIST: taken).
int Reserve(TrashedFile& trashed, const std::string& candidate, const std::string& text)
{
    const std::string infoName = candidate + ".trashinfo";
    const int fd = sys::OpenAt(trashed.info.Get(), infoName.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    const bool written = WriteAllTo(fd, text);
    const int error = errno;
    if (sys::Close(fd) != 0 || !written) {
        sys::UnlinkAt(trashed.info.Get(), infoName.c_str());
        return written ? EIO : error;
    }
    trashed.name = candidate;
    return 0;
}

void DropInfo(TrashedFile& trashed)
{
    sys::UnlinkAt(trashed.info.Get(), (trashed.name + ".trashinfo").c_str());
}

}  // namespace

int MoveToTrash(int folder, const std::string& name, const FileStamp& expected, TrashedFile& trashed)
{
    trashed = TrashedFile();
    if (sys::Inject(sys::Call::Trash) > 0) return errno;
    FileStamp now;
    if (const int error = StampAt(folder, name.c_str(), now)) return error;
    if (now != expected) return ESTALE;

    // The Path the Trash records: absolute in the home Trash, from $topdir in another.
    const std::string folderPath = PathOf(folder);
    std::string originalPath = (folderPath == "/" ? "" : folderPath) + "/" + name;
    switch (HomeTrash(dev_t(expected.id.device), trashed)) {
    case Home::Open: break;
    case Home::Untrusted: trashed = TrashedFile(); return EXDEV;
    case Home::NotHere: {
        trashed = TrashedFile();
        const UniqueFd top = TopOf(folder);
        if (!top.Valid() || !TopTrash(top.Get(), trashed)) return EXDEV;
        const std::string topPath = PathOf(top.Get());
        if (topPath != "/" && originalPath.compare(0, topPath.size() + 1, topPath + "/") == 0)
            originalPath.erase(0, topPath.size() + 1);
    }
    }
    // A name is the file's once its info file is made and the file moved
    // there; either taken (a file left in files/ without its info file, say),
    // the next name.
    const std::string text = "[Trash Info]\nPath=" + Escaped(originalPath) + "\nDeletionDate=" + Now() + "\n";
    for (int n = 1;; ++n) {
        if (n == 1000) return EEXIST;
        const int error = Reserve(trashed, TrashName(name, n), text);
        if (error == EEXIST) continue;
        if (error) return error;
        if (sys::RenameAt2(folder, name.c_str(), trashed.files.Get(), trashed.name.c_str(), RENAME_NOREPLACE) == 0)
            break;
        const int moveError = errno;
        DropInfo(trashed);
        if (moveError != EEXIST) return moveError;
    }
    // The rename moved whatever stood at the name by then: if it is not the
    // file the user saw, it goes straight back.
    if (StampAt(trashed.files.Get(), trashed.name.c_str(), now) != 0 || !now.SameLife(expected)) {
        PutBack(trashed, folder, name);
        return ESTALE;
    }
    return 0;
}

int PutBack(TrashedFile& trashed, int folder, const std::string& name)
{
    if (!trashed.files.Valid()) return 0;
    if (sys::RenameAt2(trashed.files.Get(), trashed.name.c_str(), folder, name.c_str(), RENAME_NOREPLACE) != 0)
        return errno;
    DropInfo(trashed);
    trashed = TrashedFile();
    return 0;
}

}  // namespace zanfo::files
