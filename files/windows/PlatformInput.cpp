#include "PlatformInput.h"

#include <cerrno>

#include "SysCall.h"

namespace zanfo::files {

int PlatformInput::Open(const std::string& path, InputKind kind) { return Open(path, kind, nullptr); }

// A file a walk found is opened itself, never what a link or junction put at
// its name since leads to, and only while it is the file the walk saw.
int PlatformInput::Open(const Found& found) { return Open(found.path, InputKind::RegularOnly, &found.id); }

int PlatformInput::Open(const std::string& path, InputKind kind, const FileId* found)
{
    Close();
    // Folders open too (backup semantics), to be told apart from missing files.
    // Others may read it meanwhile, but not write it: a writer is refused
    // while Zanfo reads (and one that holds it open already keeps Zanfo out).
    const DWORD flags = FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS | (found ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    Handle file(sys::CreateFile(Wide(path), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, flags));
    if (!file.Valid()) return ErrnoOf(::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    const bool disk = ::GetFileType(file.Get()) == FILE_TYPE_DISK && ::GetFileInformationByHandle(file.Get(), &info);
    if (disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return EISDIR;
    if (found && disk && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return ELOOP;
    if (found && (!disk || IdOf(file.Get()) != *found)) return ELOOP;
    // A pipe or a device (the console, say) could keep the window waiting.
    if (kind == InputKind::RegularOnly && ::GetFileType(file.Get()) != FILE_TYPE_DISK) return EINVAL;
    owned_ = std::move(file);
    handle_ = owned_.Get();
    state_ = StateOf(handle_);
    source_.emplace(handle_);
    return 0;
}

int PlatformInput::TryOpen(const std::string& path, InputKind kind) { return PlatformInput().Open(path, kind); }
int PlatformInput::TryOpen(const Found& found) { return PlatformInput().Open(found); }

void PlatformInput::OpenStandardInput()
{
    Close();
    handle_ = ::GetStdHandle(STD_INPUT_HANDLE);
    state_ = StateOf(handle_);
    source_.emplace(handle_);
}

bool PlatformInput::Changed() const
{
    if (!state_.regular) return false;  // a pipe or the console has no size to hold to
    const InputState now = StateOf(handle_);
    return now.size != state_.size || now.modifiedSeconds != state_.modifiedSeconds ||
           now.modifiedNanoseconds != state_.modifiedNanoseconds || now.changedSeconds != state_.changedSeconds ||
           now.changedNanoseconds != state_.changedNanoseconds || (source_ && source_->Consumed() != state_.size);
}

// The input is open for reading with writers and deleters shut out, so what
// was read is the file as it stands; the Recycle Bin moves it by its name,
// checked just before to lead to this file still (with no link followed).
int PlatformInput::MoveToTrash(const std::string& path)
{
    if (!IsOpen() || !state_.regular) return kNotTheFileRead;
    const FileStamp read = StampOf(handle_);
    Close();
    Handle now(sys::CreateFile(Wide(path), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
    if (!now.Valid()) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? kNotTheFileRead : ErrnoOf(error);
    }
    if (StampOf(now.Get()) != read) return kNotTheFileRead;
    const std::wstring full = PlainPath(Wide(PathOf(now.Get())));
    now.Close();
    // Only a fixed disk has a Recycle Bin that keeps what it takes.
    if (full.size() < 3 || ::GetDriveTypeW(full.substr(0, 3).c_str()) != DRIVE_FIXED) return EXDEV;
    switch (sys::Recycle(full)) {
    case sys::Recycled::Yes:
    case sys::Recycled::ForGood: break;  // the user agreed, when asked, to lose it for good
    case sys::Recycled::Declined: return ECANCELED;
    case sys::Recycled::No: return EXDEV;
    }
    // The bin reports success for a file it left where it was.
    if (::GetFileAttributesW(ApiPath(full).c_str()) != INVALID_FILE_ATTRIBUTES) return EXDEV;
    return 0;
}

void PlatformInput::Close()
{
    source_.reset();
    owned_.Close();
    handle_ = nullptr;
}

}  // namespace zanfo::files
