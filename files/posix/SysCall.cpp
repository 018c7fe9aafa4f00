#include "SysCall.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace zanfo::sys {

namespace {

// Fails a call that returns -1 on error, or runs it.
template <typename Run>
auto Guarded(Call call, Run run) -> decltype(run())
{
    if (Inject(call) > 0) return -1;
    return run();
}

// A read or write: an injected Short passes on half the count.
template <typename Run>
ssize_t Transfer(Call call, std::size_t count, Run run)
{
    const int fault = Inject(call);
    if (fault > 0) return -1;
    return run(fault == Short && count > 1 ? count / 2 : count);
}

}  // namespace

int OpenAt(int dir, const char* name, int flags, mode_t mode)
{
    const Call call = (flags & O_TMPFILE) == O_TMPFILE ? Call::TmpFile : Call::Open;
    return Guarded(call, [&] { return ::openat(dir, name, flags, mode); });
}

ssize_t Read(int fd, void* buffer, std::size_t count)
{
    return Transfer(Call::Read, count, [&](std::size_t n) { return ::read(fd, buffer, n); });
}

ssize_t Write(int fd, const void* data, std::size_t count)
{
    return Transfer(Call::Write, count, [&](std::size_t n) { return ::write(fd, data, n); });
}

int Fsync(int fd) { return Guarded(Call::Fsync, [&] { return ::fsync(fd); }); }

// A close that fails still releases the descriptor, as the kernel does.
int Close(int fd)
{
    if (Inject(Call::Close) > 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return ::close(fd);
}

int LinkAt(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    return Guarded(Call::Link, [&] { return ::linkat(fromDir, from, toDir, to, flags); });
}

int RenameAt(int fromDir, const char* from, int toDir, const char* to)
{
    return Guarded(Call::Rename, [&] { return ::renameat(fromDir, from, toDir, to); });
}

int RenameAt2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    return Guarded(Call::Rename, [&] { return ::renameat2(fromDir, from, toDir, to, flags); });
}

int MkdirAt(int dir, const char* name, mode_t mode)
{
    return Guarded(Call::Mkdir, [&] { return ::mkdirat(dir, name, mode); });
}

int UnlinkAt(int dir, const char* name)
{
    return Guarded(Call::Unlink, [&] { return ::unlinkat(dir, name, 0); });
}

int Fchmod(int fd, mode_t mode) { return Guarded(Call::Chmod, [&] { return ::fchmod(fd, mode); }); }

int Fchown(int fd, uid_t owner, gid_t group)
{
    return Guarded(Call::Chown, [&] { return ::fchown(fd, owner, group); });
}

ssize_t ListXattr(int fd, char* names, std::size_t size)
{
    return Guarded(Call::ListXattr, [&] { return ::flistxattr(fd, names, size); });
}

ssize_t GetXattr(int fd, const char* name, void* value, std::size_t size)
{
    return Guarded(Call::GetXattr, [&] { return ::fgetxattr(fd, name, value, size); });
}

int SetXattr(int fd, const char* name, const void* value, std::size_t size)
{
    return Guarded(Call::SetXattr, [&] { return ::fsetxattr(fd, name, value, size, 0); });
}

}  // namespace zanfo::sys
