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

void PlatformInput::Close()
{
    source_.reset();
    owned_.Close();
    handle_ = nullptr;
}

}  // namespace zanfo::files
