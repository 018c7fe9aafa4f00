#pragma once
// The POSIX calls behind the seam of files/SysCall.h.
#include <sys/stat.h>
#include <sys/acl.h>
#include <sys/statfs.h>
#include <sys/types.h>

#include <fcntl.h>

#include <cstddef>
#include <cstdint>

#include "files/SysCall.h"

namespace zanfo::sys {

int OpenAt(int dir, const char* name, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, std::size_t count);
ssize_t Write(int fd, const void* data, std::size_t count);
int Fsync(int fd);
// Flushes the whole file system that holds `fd` (Call::Fsync).
int SyncFs(int fd);
int Close(int fd);
int LinkAt(int fromDir, const char* from, int toDir, const char* to, int flags);
int RenameAt(int fromDir, const char* from, int toDir, const char* to);
// renameat2: with RENAME_NOREPLACE, or RENAME_EXCHANGE.
int RenameAt2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
int MkdirAt(int dir, const char* name, mode_t mode);
int UnlinkAt(int dir, const char* name);
int Fchmod(int fd, mode_t mode);
int Fchown(int fd, uid_t owner, gid_t group);
ssize_t ListXattr(int fd, char* names, std::size_t size);
ssize_t GetXattr(int fd, const char* name, void* value, std::size_t size);
int SetXattr(int fd, const char* name, const void* value, std::size_t size);

// ACLs (Call::GetAcl, SetAcl): an open file's, and whether it has entries
// beyond its permission bits (1, 0, or -1 on error).
acl_t GetAcl(int fd);
int SetAcl(int fd, acl_t acl);
int HasAcl(int fd);

// A file or folder opened only if no symbolic link lies on its path (openat2
// with RESOLVE_NO_SYMLINKS; Call::Open). ENOSYS where the kernel has no openat2.
int OpenWithoutLinks(const char* path, std::uint64_t flags);

// The looks (Call::Look): what a name or an open file is, where a link
// leads, whether a name may be written.
int Stat(int dir, const char* name, struct stat* st, int flags = AT_SYMLINK_NOFOLLOW);
int Fstat(int fd, struct stat* st);
int Statx(int dir, const char* name, int flags, unsigned mask, struct statx* st);
int Fstatfs(int fd, struct statfs* fs);
ssize_t ReadLinkAt(int dir, const char* name, char* target, std::size_t size);
int AccessAt(int dir, const char* name, int mode, int flags);
// The bytes waiting in a pipe (FIONREAD; Call::Look).
int QueuedBytes(int fd, int& bytes);
// The inode generation of an open file (FS_IOC_GETVERSION; Call::Generation).
int Generation(int fd, std::uint64_t& generation);

}  // namespace zanfo::sys
