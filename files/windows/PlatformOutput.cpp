#include "PlatformOutput.h"

#include <cerrno>
#include <random>

#include "Security.h"
#include "SysCall.h"
#include "base/IoError.h"

namespace zanfo::files {
namespace {

std::wstring HiddenName(const std::wstring& folder, const wchar_t* kind)
{
    static std::random_device device;
    static const wchar_t kChars[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
    std::uniform_int_distribution<int> pick(0, int(sizeof kChars / sizeof kChars[0]) - 2);
    std::wstring suffix(8, L'0');
    for (wchar_t& c : suffix) c = kChars[pick(device)];
    const wchar_t last = folder.empty() ? L'\\' : folder.back();
    return folder + (last == L'\\' || last == L'/' ? L"" : L"\\") + L".zanfo-" + kind + suffix + L".tmp";
}

[[noreturn]] void RaiseLast() { throw IoError::FromErrno(ErrnoOf(::GetLastError())); }

}  // namespace

}  // namespace zanfo::files

namespace zanfo {

// Windows flushes a volume only for an administrator: each commit flushes its
// own file, and there is nothing left for the end.
struct LaterFlush::Impl {};
LaterFlush::LaterFlush() : impl_(std::make_unique<Impl>()) {}
LaterFlush::~LaterFlush() = default;
int LaterFlush::Flush() { return 0; }

}  // namespace zanfo

namespace zanfo::files {

PlatformOutput::~PlatformOutput() { Discard(); }

int PlatformOutput::Open(const std::string& path, Access access)
{
    Discard();
    access_ = access;
    if (const int error = FindOutputPlace(path, place_)) return error;
    // A plain file is the user's alone from its first byte.
    OwnerOnly ownerOnly;
    SECURITY_ATTRIBUTES* security = access == Access::OwnerOnly ? ownerOnly.Get() : nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = HiddenName(place_.folder, L"");
        Handle file(sys::CreateFile(name, GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC | WRITE_OWNER, 0,
                                    CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, security));
        if (!file.Valid()) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return ErrnoOf(error);
        }
        // Gone when its handle closes, however the process ends; a plain one
        // the user's alone, set again by its handle where the creation did
        // not take the list (as under Wine): nothing is written into a file
        // that others may read.
        DWORD error = sys::Dispose(file.Get(), true) ? ERROR_SUCCESS : ::GetLastError();
        if (error == ERROR_SUCCESS && security) {
            error = ownerOnly.Apply(file.Get());
            if (error == ERROR_NOT_SUPPORTED) error = ERROR_SUCCESS;  // a volume without access lists (FAT)
            if (error != ERROR_SUCCESS) sys::Dispose(file.Get(), true);
        }
        if (error != ERROR_SUCCESS) {
            file.Close();
            ::DeleteFileW(ApiPath(name).c_str());
            return ErrnoOf(error);
        }
        file_ = std::move(file);
        marked_ = true;
        sink_ = std::make_unique<HandleSink>(file_.Get());
        return 0;
    }
    return EEXIST;
}

Handle PlatformOutput::OpenEarlier(DWORD access) const
{
    Handle earlier(sys::CreateFile(place_.full, access | FILE_READ_ATTRIBUTES | READ_CONTROL,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0));
    if (!earlier.Valid()) {
        if (::GetLastError() == ERROR_FILE_NOT_FOUND) throw IoError::OutputMoved(IoError::Why::NotTheFileChecked);
        RaiseLast();
    }
    if (StampOf(earlier.Get()) != place_.old) throw IoError::OutputMoved(IoError::Why::NotTheFileChecked);
    return earlier;
}

// The Recycle Bin, where the drive has one that keeps files (a fixed disk).
sys::Recycled PlatformOutput::ToRecycleBin()
{
    const std::wstring root = place_.full.substr(0, 3);
    if (::GetDriveTypeW(root.c_str()) != DRIVE_FIXED) return sys::Recycled::No;
    const sys::Recycled recycled = sys::Recycle(place_.full);
    if ((recycled == sys::Recycled::Yes || recycled == sys::Recycled::ForGood) &&
        ::GetFileAttributesW(ApiPath(place_.full).c_str()) != INVALID_FILE_ATTRIBUTES)
        return sys::Recycled::No;
    return recycled;
}

PlatformOutput::Outcome PlatformOutput::Commit(const ReplaceRule& rule)
{
    Outcome outcome;
    outcome.replaced = place_.exists;
    outcome.otherLinks = place_.exists && place_.oldLinks > 1;
    Handle earlier;
    // The new file was made hidden, to be seen by no one until now: it takes
    // the attributes a new file has, or those of the file it replaces (the
    // user's own hidden one stays so).
    DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
    if (place_.exists) {
        earlier = OpenEarlier(DELETE);
        outcome.ownerNotKept = KeepSecurity(earlier.Get(), file_.Get(), access_ == Access::OwnerOnly);
        BY_HANDLE_FILE_INFORMATION info{};
        if (::GetFileInformationByHandle(earlier.Get(), &info)) {
            constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                   FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
            if (info.dwFileAttributes & kept) attributes = info.dwFileAttributes & kept;
        }
    }
    if (!sys::SetAttributes(file_.Get(), attributes)) RaiseLast();
    // The data reach the disk before the name moves, so a crash leaves the old
    // file or the new one, never a hole.
    if (!sys::Flush(file_.Get())) RaiseLast();

    bool free = !place_.exists;
    if (place_.exists && rule.toTrash) {
        earlier.Close();  // the Recycle Bin moves it by its name, checked just before
        const sys::Recycled recycled = ToRecycleBin();
        if (recycled == sys::Recycled::Declined) {  // the system asked before losing it, and heard No
            Discard();
            return outcome;
        }
        free = recycled == sys::Recycled::Yes || recycled == sys::Recycled::ForGood;
        outcome.movedAside = recycled == sys::Recycled::Yes;
        if (!free) {
            if (rule.forGood && !rule.forGood(FullPath())) {
                Discard();
                return outcome;
            }
            earlier = OpenEarlier(DELETE);
        }
    }
    // Never rename a file still marked for deletion.
    if (!sys::Dispose(file_.Get(), false)) RaiseLast();
    marked_ = false;
    const auto fail = [&](DWORD error, IoError::Why why = IoError::Why::Platform) -> Outcome {
        sys::Dispose(file_.Get(), true);
        marked_ = true;
        if (why != IoError::Why::Platform) throw IoError::OutputMoved(why);
        throw IoError::FromErrno(ErrnoOf(error));
    };
    if (free) {
        if (!sys::Rename(file_.Get(), place_.full, false)) {
            const DWORD error = ::GetLastError();
            return fail(error, error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? IoError::Why::NameTaken
                                                                                            : IoError::Why::Platform);
        }
    } else {
        // The earlier file steps aside by its own handle: whatever its name
        // became, it is that file that is replaced.
        const std::wstring aside = HiddenName(place_.folder, L"old-");
        if (!sys::Rename(earlier.Get(), aside, false)) return fail(::GetLastError());
        if (!sys::Rename(file_.Get(), place_.full, false)) {
            const DWORD error = ::GetLastError();
            sys::Rename(earlier.Get(), place_.full, false);  // back at its name
            return fail(error, error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? IoError::Why::NameTaken
                                                                                            : IoError::Why::Platform);
        }
        // The earlier file goes; if its handle will not take the mark, by its name.
        if (!sys::Dispose(earlier.Get(), true)) {
            earlier.Close();
            ::DeleteFileW(ApiPath(aside).c_str());
        }
    }
    outcome.committed = true;
    sink_.reset();
    file_.Close();
    return outcome;
}

void PlatformOutput::Discard()
{
    sink_.reset();
    if (!file_.Valid()) return;
    if (!marked_) sys::Dispose(file_.Get(), true);
    file_.Close();
    marked_ = false;
}

}  // namespace zanfo::files
