#include "PathWalk.h"

#include <algorithm>
#include <cerrno>
#include <cwctype>
#include <vector>

#include "Security.h"
#include "SysCall.h"
#include "WinFiles.h"

namespace zanfo::files {
namespace {

constexpr const char* kDevice = "it names a stream or a device, not a file";
constexpr const char* kForeignLink = "it is a link that another user could have made in a shared folder";

std::wstring Upper(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return wchar_t(std::towupper(c)); });
    return text;
}

// The names Windows keeps for devices, in any folder and with any extension.
bool DeviceName(const std::wstring& name)
{
    std::wstring base = Upper(name.substr(0, name.find(L'.')));
    while (!base.empty() && (base.back() == L' ')) base.pop_back();
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
        if (base == device) return true;
    return base.size() == 4 && (base.rfind(L"COM", 0) == 0 || base.rfind(L"LPT", 0) == 0) && base[3] >= L'0' &&
           base[3] <= L'9';
}

bool Separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The length of the root of a full path: "C:\" or "\\server\share\".
std::size_t RootLength(const std::wstring& full)
{
    if (full.size() >= 3 && full[1] == L':' && Separator(full[2])) return 3;
    if (full.rfind(L"\\\\", 0) == 0) {
        std::size_t at = full.find(L'\\', 2);
        if (at != std::wstring::npos) at = full.find(L'\\', at + 1);
        return at == std::wstring::npos ? full.size() : at + 1;
    }
    return 0;
}

// A link (a symbolic link or a junction) at `path`: followed only where its
// folder is not written by others.
bool Link(DWORD attributes) { return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT); }

}  // namespace

int FindOutputPlace(const std::string& path, OutputPlace& place)
{
    place = OutputPlace();
    if (path.empty()) return ENOENT;
    const std::wstring wide = Wide(path);
    if (Separator(wide.back())) return EISDIR;
    const std::wstring upper = Upper(wide);
    for (const wchar_t* prefix : {L"\\\\.\\", L"//./", L"\\\\?\\GLOBALROOT", L"\\\\.\\GLOBALROOT"})
        if (upper.rfind(prefix, 0) == 0) {
            place.refusal = kDevice;
            return EINVAL;
        }
    // The last name as given: the system turns a device's name into \\.\NAME.
    const std::size_t given = wide.find_last_of(L"\\/:");
    if (DeviceName(given == std::wstring::npos ? wide : wide.substr(given + 1))) {
        place.refusal = kDevice;
        return EINVAL;
    }
    std::vector<wchar_t> buffer(32768);
    const DWORD n = ::GetFullPathNameW(wide.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
    if (n == 0 || n >= buffer.size()) return ENAMETOOLONG;
    std::wstring full(buffer.data(), n);
    if (Upper(full).rfind(L"\\\\.\\", 0) == 0) {
        place.refusal = kDevice;
        return EINVAL;
    }
    const std::size_t root = RootLength(full);
    const std::size_t slash = full.find_last_of(L"\\/");
    if (root == 0 || slash == std::wstring::npos || slash + 1 < root) return ENOENT;
    const std::wstring name = full.substr(slash + 1);
    if (name.empty() || name == L"." || name == L"..") return EISDIR;
    if (name.size() > 255) return ENAMETOOLONG;
    // A colon in the last name names a stream of a file (a.txt:hidden,
    // keep.txt::$DATA): data no listing shows, or the file itself by another name.
    if (DeviceName(name) || name.find(L':') != std::wstring::npos) {
        place.refusal = kDevice;
        return EINVAL;
    }
    // Every folder on the way, from the root: there, a folder, and no link
    // another user could have made.
    for (std::size_t at = full.find_first_of(L"\\/", root); at != std::wstring::npos && at <= slash;
         at = full.find_first_of(L"\\/", at + 1)) {
        const std::wstring folder = full.substr(0, at);
        const DWORD attributes = ::GetFileAttributesW(ApiPath(folder).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return ErrnoOf(::GetLastError());
        if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return ENOTDIR;
        const std::wstring above = folder.substr(0, std::max(folder.find_last_of(L"\\/"), root));
        if (sys::Decide(sys::Call::Reparse, Link(attributes)) && WritableByOthers(above)) {
            place.refusal = kForeignLink;
            return EACCES;
        }
    }
    place.folder = full.substr(0, std::max(slash, root));
    const DWORD attributes = ::GetFileAttributesW(ApiPath(full).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_FILE_NOT_FOUND) return ErrnoOf(error);
        place.full = full;
        return 0;
    }
    if (sys::Decide(sys::Call::Reparse, Link(attributes)) && WritableByOthers(place.folder)) {
        place.refusal = kForeignLink;
        return EACCES;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    // A file there: which one (through a link, its target), and only a
    // regular file on a disk that this user may write.
    const Handle existing(::CreateFileW(ApiPath(full).c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    if (!existing.Valid()) return ErrnoOf(::GetLastError());
    if (::GetFileType(existing.Get()) != FILE_TYPE_DISK) {
        place.refusal = "it is not a regular file";
        return EINVAL;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(existing.Get(), &info)) return ErrnoOf(::GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) return EACCES;
    {
        const Handle writable(::CreateFileW(ApiPath(full).c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        if (!writable.Valid()) return ErrnoOf(::GetLastError());
    }
    place.full = Wide(PathOf(existing.Get()));
    if (place.full.empty()) place.full = full;
    place.folder = place.full.substr(0, std::max(place.full.find_last_of(L"\\/"), RootLength(place.full)));
    place.exists = true;
    place.old = StampOf(existing.Get());
    place.oldLinks = info.nNumberOfLinks;
    return 0;
}

}  // namespace zanfo::files
