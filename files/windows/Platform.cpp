#include "files/Platform.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <system_error>
#include <utility>

#include "SysCall.h"
#include "WinFiles.h"
#include "files/Input.h"
#include "files/SafeOutput.h"
#include "PathWalk.h"

namespace zanfo {
namespace {

// A name opened to be looked at, not read: folders too.
files::Handle Look(const std::string& path)
{
    return files::Handle(::CreateFileW(files::Wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

int SystemCodePage() { return int(::GetACP()); }

unsigned AvailableThreads()
{
    const DWORD n = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    return n ? unsigned(n) : 1;
}

// Windows sends no asynchronous signals to threads: the console's Ctrl-C
// comes on a thread of its own, and sets the cancel flag.
std::thread StartQuietThread(std::function<void()> body)
{
    if (sys::Inject(sys::Call::Thread) > 0) throw std::system_error(errno, std::generic_category(), "thread");
    return std::thread(std::move(body));
}

std::vector<FoundFile> FilesBelow(const std::string& folder, std::string& error)
{
    namespace fs = std::filesystem;
    std::vector<FoundFile> found;
    std::set<FileId> seen;
    const auto id = [](const fs::path& path) {
        const files::Handle h = Look(files::Narrow(path.wstring()));
        return h.Valid() ? files::IdOf(h.Get()) : FileId{};
    };
    seen.insert(id(fs::path(files::Wide(folder))));
    std::error_code failed;
    for (fs::recursive_directory_iterator it(fs::path(files::Wide(folder)), fs::directory_options::skip_permission_denied,
                                             failed),
         end;
         !failed && it != end; it.increment(failed)) {
        const DWORD attributes = ::GetFileAttributesW(it->path().c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) continue;
        // Links and junctions stay out, as they do on Linux.
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            it.disable_recursion_pending();
            continue;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            if (!seen.insert(id(it->path())).second) it.disable_recursion_pending();
            continue;
        }
        const std::string path = files::Narrow(it->path().wstring());
        found.push_back({path, {path, id(it->path())}});
    }
    error = failed ? failed.message() : std::string();
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) { return a.path < b.path; });
    return found;
}

struct StandardOutput::Impl {
    files::HandleSink sink{::GetStdHandle(STD_OUTPUT_HANDLE)};
};

StandardOutput::StandardOutput() : impl_(std::make_unique<Impl>()) {}
StandardOutput::~StandardOutput() = default;
ByteSink& StandardOutput::Sink() { return impl_->sink; }
void StandardOutput::Flush() { impl_->sink.Flush(); }

bool StandardOutputIs(const std::string& path)
{
    const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (!out || out == INVALID_HANDLE_VALUE || ::GetFileType(out) != FILE_TYPE_DISK) return false;
    const files::Handle file = Look(path);
    return file.Valid() && files::IdOf(file.Get()) == files::IdOf(out);
}

bool SameFile(const std::string& a, const std::string& b)
{
    const files::Handle first = Look(a), second = Look(b);
    return first.Valid() && second.Valid() && files::IdOf(first.Get()) == files::IdOf(second.Get());
}

bool Readable(const std::string& path, int& error)
{
    const files::Handle file(::CreateFileW(files::Wide(path).c_str(), GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    error = file.Valid() ? 0 : files::ErrnoOf(::GetLastError());
    return error == 0;
}

bool IsExistingFile(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(files::Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool MakeFolders(const std::string& path)
{
    std::error_code failed;
    const std::filesystem::path folder(files::Wide(path));
    std::filesystem::create_directories(folder, failed);
    return std::filesystem::is_directory(folder, failed);
}

bool IsFolder(const std::string& path)
{
    const DWORD attributes = ::GetFileAttributesW(files::Wide(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::uint64_t> RegularFileSize(const std::string& path)
{
    files::Handle owned;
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
    const files::Handle folder = Look(files::Narrow(place.folder));
    const std::size_t slash = place.full.find_last_of(L"\\/");
    // Names differ by case only are one name to the file system.
    std::wstring name = place.full.substr(slash + 1);
    ::CharUpperBuffW(name.data(), DWORD(name.size()));
    check.key = {folder.Valid() ? files::IdOf(folder.Get()) : FileId{}, files::Narrow(name)};
    return check;
}

}  // namespace zanfo
