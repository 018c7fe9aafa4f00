#include "KeepAttributes.h"

#include <acl/libacl.h>
#include <sys/acl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "base/IoError.h"
#include "SysCall.h"

namespace zanfo::files {
namespace {

// Refusals that mean "not here": a file system without ACLs or extended
// attributes, or an owner this process may not give away. What cannot be kept
// there is left, as `cp -p` leaves it; any other failure ends the run.
bool NotHere(int error) { return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM; }

void Check(int result)
{
    if (result != 0 && !NotHere(errno)) throw IoError::FromErrno(errno);
}

struct AclFree {
    void operator()(void* acl) const { ::acl_free(acl); }
};
using Acl = std::unique_ptr<std::remove_pointer_t<acl_t>, AclFree>;

void KeepOwner(const struct stat& old, int fresh)
{
    struct stat now;
    if (sys::Fstat(fresh, &now) != 0) throw IoError::FromErrno(errno);
    if (now.st_uid == old.st_uid && now.st_gid == old.st_gid) return;
    if (sys::Fchown(fresh, old.st_uid, old.st_gid) == 0) return;
    if (!NotHere(errno)) throw IoError::FromErrno(errno);
    // Not root: the group may still be ours to give.
    Check(sys::Fchown(fresh, uid_t(-1), old.st_gid));
}

// Whether an open file has ACL entries beyond its permission bits.
bool HasAcl(int fd) { return sys::HasAcl(fd) == 1; }

// The ACL of the old file, or, for a plain file, the one that grants its owner
// alone: this also drops entries a folder's default ACL may have handed down.
void KeepAcl(int old, int fresh, bool ownerOnly)
{
    Acl acl(ownerOnly ? ::acl_from_mode(0600) : sys::GetAcl(old));
    if (!acl) {
        Check(-1);
        return;
    }
    Check(sys::SetAcl(fresh, acl.get()));
}

void KeepXattrs(int old, int fresh)
{
    std::vector<char> names(4096);
    ssize_t n;
    while ((n = sys::ListXattr(old, names.data(), names.size())) < 0 && errno == ERANGE)
        names.resize(names.size() * 4);
    if (n < 0) return Check(-1);
    std::vector<char> value(4096);
    for (const char* name = names.data(); name < names.data() + n; name += std::strlen(name) + 1) {
        // ACLs are kept through their own calls, which know the owner-only rule.
        if (std::string_view(name).starts_with("system.posix_acl_")) continue;
        ssize_t size;
        while ((size = sys::GetXattr(old, name, value.data(), value.size())) < 0 && errno == ERANGE)
            value.resize(value.size() * 4);
        if (size < 0) {
            Check(-1);
            continue;
        }
        Check(sys::SetXattr(fresh, name, value.data(), std::size_t(size)));
    }
}

}  // namespace

void KeepAttributes(int old, const struct stat* oldStat, int fresh, bool ownerOnly)
{
    // Plain text goes to nobody else: a restored file stays the user's, whoever
    // owned the file it replaces.
    if (oldStat && !ownerOnly) KeepOwner(*oldStat, fresh);
    // After the owner: a change of owner clears set-id bits, and none are wanted.
    const mode_t mode = ownerOnly ? 0600 : oldStat ? (oldStat->st_mode & 0777) : 0;
    if (mode) Check(sys::Fchmod(fresh, mode));
    if (ownerOnly) {
        if (HasAcl(fresh)) KeepAcl(old, fresh, true);
    } else if (old >= 0 && HasAcl(old)) {
        KeepAcl(old, fresh, false);
    }
    if (old >= 0) KeepXattrs(old, fresh);
}

}  // namespace zanfo::files
