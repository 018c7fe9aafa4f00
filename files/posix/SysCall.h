#pragma once
// The POSIX calls behind the seam of files/SysCall.h.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

#include "files/SysCall.h"

namespace zanfo::sys {

int OpenAt(int dir, const char* name, int flags, mode_t mode = 0);
ssize_t Read(int fd, void* buffer, std::size_t count);
ssize_t Write(int fd, const void* data, std::size_t count);
int Fsync(int fd);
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

}  // namespace zanfo::sys
