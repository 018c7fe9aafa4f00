#include "files/Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "SysCall.h"
#include "WinFiles.h"
#include "files/Input.h"
#include "files/ReadWhole.h"
#include "files/SafeOutput.h"
#include "PathWalk.h"
#include "Security.h"

namespace zanfo {
namespace {

// A name opened to be looked at, not read: folders too.
files::Handle Look(const std::string& path)
{
    // Full sharing keeps this open from blocking anyone, and backup semantics is what lets a
    // folder open; callers must check Valid().
    return files::Handle(::CreateFileW(files::ApiPath(files::Wide(path)).c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

int SystemCodePage() { return int(::GetACP()); }

unsigned AvailableThreads()
{
    // ALL_PROCESSOR_GROUPS counts processors in every group; 0 means the query failed, and then
    // one thread is reported so callers always get at least one.
    const DWORD n = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return n ? unsigned(n) : 1;
}

std::uint64_t AvailableMemory()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    // 0 when the query fails.
    return ::GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

// Windows sends no asynchronous signals to threads: the console's Ctrl-C
// comes on a thread of its own, and sets the cancel flag.
std::thread StartQuietThread(std::function<void()> body)
{
    // A positive value from sys::Inject for Call::Thread throws a system_error with the current
    // errno instead of starting the thread.
    if (sys::Inject(sys::Call::Thread) > 0) throw std::system_error(errno, std::generic_category(), "thread");
    return std::thread(std::move(body));
}

namespace {

// A walk down from one folder by its \\?\ name, where names below grow as
// long as they like: links and junctions stay out, as they do on Linux, each
// folder is visited once, and each file is named from the folder as it was
// given.
class Walk {
public:
    explicit Walk(std::vector<FoundFile>& found) : found_(found) {}
    std::string error;

    void Folder(const std::wstring& api, const std::wstring& shown)
    {
        const FileId id = IdOf(api);
        // seen_ holds folder ids, so a folder reached again under another name is skipped.
        if (!seen_.insert(id).second) return;
        WIN32_FIND_DATAW data;
        const HANDLE search = ::FindFirstFileExW((api + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD code = ::GetLastError();
            // One this user may not read is left out, as one gone meanwhile.
            if (code != ERROR_ACCESS_DENIED && code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND &&
                error.empty())
                error = std::strerror(files::ErrnoOf(code));
            return;
        }
        std::vector<std::wstring> folders;
        do {
            const std::wstring name = data.cFileName;
            // Skipping every reparse point keeps links and junctions, as files or as folders, out
            // of the walk.
            if (name == L"." || name == L".." || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                folders.push_back(name);
                continue;
            }
            const std::wstring file = api + L"\\" + name;
            found_.push_back({files::Narrow(Join(shown, name)), {files::Narrow(file), IdOf(file)}});
        } while (::FindNextFileW(search, &data));
        ::FindClose(search);
        // Subfolders are walked only after FindClose, so no more than one search handle is open at
        // a time however deep the tree is.
        for (const std::wstring& name : folders) Folder(api + L"\\" + name, Join(shown, name));
    }

private:
    static std::wstring Join(const std::wstring& folder, const std::wstring& name)
    {
        // Join(L"C:\\", L"a") gives C:\a, and Join(L"src", L"a") gives src\a.
        const bool separated = !folder.empty() && (folder.back() == L'\\' || folder.back() == L'/');
        return folder + (separated ? L"" : L"\\") + name;
    }
    static FileId IdOf(const std::wstring& path)
    {
        const files::Handle h = Look(files::Narrow(path));
        return h.Valid() ? files::IdOf(h.Get()) : FileId{};
    }

    std::vector<FoundFile>& found_;
    std::set<FileId> seen_;
};

}  // namespace

std::vector<FoundFile> FilesBelow(const std::string& folder, std::string& error)
{
    std::vector<FoundFile> found;
    const std::wstring given = files::Wide(folder);
    std::wstring root = files::ApiPath(given, true);
    while (root.size() > 7 && (root.back() == L'\\' || root.back() == L'/')) root.pop_back();  // C:\ stays whole
    // Only a missing root gives an empty list with an error; failures further down leave what was
    // found.
    if (::GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES) {
        error = std::strerror(files::ErrnoOf(::GetLastError()));
        return found;
    }
    Walk walk(found);
    walk.Folder(root, given);
    // error can be set while found still holds files.
    error = walk.error;
    // Sorting by shown path makes the order independent of the order the directory listing
    // returns.
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
    return found;
}

struct StandardOutput::Impl {
    // The sink writes to the process's own standard output handle, which it takes from
    // GetStdHandle rather than opening itself.
    files::HandleSink sink{::GetStdHandle(STD_OUTPUT_HANDLE)};
};

StandardOutput::StandardOutput() : impl_(std::make_unique<Impl>()) {}
StandardOutput::~StandardOutput() = default;
ByteSink& StandardOutput::Sink() { return impl_->sink; }
void StandardOutput::Flush() { impl_->sink.Flush(); }

bool StandardOutputIs(const std::string& path)
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    // Only output to a disk file can be the same file as a path, so a pipe or the console gives
    // false.
    if (!out || out == INVALID_HANDLE_VALUE || ::GetFileType(out) != FILE_TYPE_DISK) return false;
    const files::Handle file = Look(path);
    // Matching by FileId makes different spellings of one file, or its hard links, compare equal.
    return file.Valid() && files::IdOf(file.Get()) == files::IdOf(out);
}

bool SameFile(const std::string& a, const std::string& b)
{
    const files::Handle first = Look(a), second = Look(b);
    return first.Valid() && second.Valid() && files::IdOf(first.Get()) == files::IdOf(second.Get());
}

bool Readable(const std::string& path, int& error)
{
    const files::Handle file(::CreateFileW(files::ApiPath(files::Wide(path)).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // Backup semantics lets a folder open too, so true does not mean a regular file.
    error = file.Valid() ? 0 : files::ErrnoOf(::GetLastError());
    return error == 0;
}

bool IsExistingFile(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(files::ApiPath(files::Wide(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolders(const std::string& path)
{
    std::error_code failed;
    const std::filesystem::path folder(files::ApiPath(files::Wide(path)));
    std::filesystem::create_directories(folder, failed);
    // A failure of create_directories is ignored; the result comes from is_directory, so a folder
    // that already stood counts as success.
    return std::filesystem::is_directory(folder, failed);
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(files::ApiPath(files::Wide(path)).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path)
{
    files::Handle owned;
    // "-" means standard input; a null handle gives an empty InputState, which is not regular.
    HANDLE h = ::GetStdHandle(STD_INPUT_HANDLE);
    if (path != "-") {
        owned = Look(path);
        h = owned.Get();
    }
    const InputState state = h ? files::StateOf(h) : InputState{};
    if (!state.regular) return std::nullopt;
    return state.size;
}

}  // namespace zanfo

namespace zanfo {

OutputCheck CheckOutput(const std::string& path)
{
    files::OutputPlace place;
    OutputCheck check;
    check.error = files::FindOutputPlace(path, place);
    check.refusal = place.refusal;
    if (check.error) return check;
    check.exists = place.exists;
    check.existing = place.old;
    // The key is the folder's id plus the upper-cased last name, so C:\Out\A.TXT and c:\out\a.txt
    // get one key; a folder that will not open gives the empty FileId.
    const files::Handle folder = Look(files::Narrow(place.folder));
    const std::size_t slash = place.full.find_last_of(L"\\/");
    // Names differ by case only are one name to the file system.
    std::wstring name = place.full.substr(slash + 1);
    ::CharUpperBuffW(name.data(), DWORD(name.size()));
    check.key = {folder.Valid() ? files::IdOf(folder.Get()) : FileId{}, files::Narrow(name)};
    return check;
}

}  // namespace zanfo

namespace zanfo {

int ReadSecretFile(const std::string& path, std::size_t limit, SecretBytes& into, bool& othersMayRead,
                   const char*& refusal)
{
    refusal = nullptr;
    othersMayRead = false;  // a user's files are theirs (and the system's) unless shared on purpose
    const std::wstring wide = files::Wide(path);
    // FILE_SHARE_READ alone refuses writers while the key is read.
    files::Handle file(sys::CreateFile(wide, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
    if (!file.Valid()) return files::ErrnoOf(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file.Get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        refusal = "not a regular file";
        return EINVAL;
    }
    // Another user who may write it could have put a key of theirs there.
    if (files::WritableByOthers(wide)) {
        refusal = "another user may write it";
        return EPERM;
    }
    // High 1 and low 0 give 4294967296 bytes.
    const std::uint64_t size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > limit) {
        refusal = "too large for a key file";
        return EFBIG;
    }
    return files::ReadWhole(
        std::size_t(size),
        [&file](std::uint8_t* to, std::size_t room, int& error) -> long {
            DWORD n = 0;
            // Each read asks for at most 1 GiB (1u << 30 bytes) so the count fits a DWORD; 0 means
            // end of file, and -1 means failure with error set.
            if (::ReadFile(file.Get(), to, DWORD(std::min<std::size_t>(room, 1u << 30)), &n, nullptr)) return long(n);
            error = files::ErrnoOf(::GetLastError());
            return -1;
        },
        into, refusal);
}

}  // namespace zanfo
