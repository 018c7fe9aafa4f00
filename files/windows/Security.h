#pragma once
// Access lists: a restored plain file the user's alone, a replaced file's kept,
// and whether other users may write a folder.
#include <windows.h>

#include <string>

namespace zanfo::files {

// Security attributes that grant the current user alone full access (a
// protected DACL: nothing inherited from the folder).
class OwnerOnly {
public:
    OwnerOnly();
    ~OwnerOnly();
    OwnerOnly(const OwnerOnly&) = delete;
    OwnerOnly& operator=(const OwnerOnly&) = delete;
    SECURITY_ATTRIBUTES* Get() { return descriptor_ ? &attributes_ : nullptr; }
    // Sets the list on an open file (WRITE_DAC) as well: a file system or a
    // system that took no list at the creation gets it now. Returns 0 or the
    // Win32 error; ERROR_NOT_SUPPORTED where the volume keeps no lists at all.
    DWORD Apply(HANDLE file) const;

private:
    PSECURITY_DESCRIPTOR descriptor_ = nullptr;
    SECURITY_ATTRIBUTES attributes_{};
};

// Gives the new file the access list (and, where allowed, the owner and group)
// of the file it replaces; a plain file keeps its own owner-only list and its
// owner, this user. `old` may be null. Returns true when a plain file replaces
// another user's. Raises IoError.
bool KeepSecurity(HANDLE old, HANDLE fresh, bool ownerOnly);

// True when a user other than this one (and the system and administrators)
// may add or remove names in `folder`: a link there could be theirs.
bool WritableByOthers(const std::wstring& folder);

}  // namespace zanfo::files
