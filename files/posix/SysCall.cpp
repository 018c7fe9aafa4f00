/*
 * Wraps each POSIX call behind the sys seam so that a fault can be injected. Each wrapper first
 * asks Inject with its Call kind; a failing fault returns -1 (nullptr for GetAcl) without making
 * the call, and otherwise the real call runs and its result passes through unchanged. Reads and
 * writes can also be cut short, so that callers' loops over partial transfers get exercised.
 * Several kinds are shared: all the looks use Call::Look, and SyncFs uses Call::Fsync, so one
 * injected kind reaches each of them.
 */
#include "SysCall.h"

#include <fcntl.h>
#include <acl/libacl.h>
#include <linux/fs.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/ioctl.h>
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
    // Any positive fault fails here; zero, or a non-failing fault such as Short, lets the call
    // run.
    if (Inject(call) > 0) return -1;
    return run();
}

// A read or write: an injected Short passes on half the count.
template <typename Run>
ssize_t Transfer(Call call, std::size_t count, Run run)
{
    const int fault = Inject(call);
    if (fault > 0) return -1;
    // Short halves the count: a write of 10 bytes passes 5. A count of 1 passes whole, so that the
    // call can still make progress.
    return run(fault == Short && count > 1 ? count / 2 : count);
}

}  // namespace

int OpenAt(int dir, const char* name, int flags, mode_t mode)
{
    // O_TMPFILE carries O_DIRECTORY's bit, so the whole mask must match; a plain O_DIRECTORY open
    // counts as Call::Open.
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

int SyncFs(int fd) { return Guarded(Call::Fsync, [&] { return ::syncfs(fd); }); }

// A close that fails still releases the descriptor, as the kernel does.
int Close(int fd)
{
    if (Inject(Call::Close) > 0) {
        // The real close may overwrite errno, so the injected one is kept. The descriptor is still
        // released, so an injected failure leaks nothing.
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
    // RENAME_EXCHANGE is tested first, so flags holding both count as an exchange; flags of 0
    // count as a plain Rename.
    const Call call = (flags & RENAME_EXCHANGE) ? Call::Exchange : (flags & RENAME_NOREPLACE) ? Call::NoReplace : Call::Rename;
    return Guarded(call, [&] { return ::renameat2(fromDir, from, toDir, to, flags); });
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

acl_t GetAcl(int fd)
{
    // acl_get_fd fails with a null acl_t rather than -1, so Guarded does not fit here.
    if (Inject(Call::GetAcl) > 0) return nullptr;
    return ::acl_get_fd(fd);
}

int SetAcl(int fd, acl_t acl) { return Guarded(Call::SetAcl, [&] { return ::acl_set_fd(fd, acl); }); }

int HasAcl(int fd) { return Guarded(Call::GetAcl, [&] { return ::acl_extended_fd(fd); }); }

int OpenWithoutLinks(const char* path, std::uint64_t flags)
{
#ifdef SYS_openat2
    return Guarded(Call::Open, [&] {
        // Zero-filled so that mode is 0, which openat2 requires when neither O_CREAT nor O_TMPFILE
        // is given.
        open_how how{};
        how.flags = flags;
        how.resolve = RESOLVE_NO_SYMLINKS;
        return int(::syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how));
    });
#else
    (void)path;
    (void)flags;
    // Without the syscall number, this fails as a kernel without openat2 would, so callers take
    // the same path.
    errno = ENOSYS;
    return -1;
#endif
}

int Stat(int dir, const char* name, struct stat* st, int flags)
{
    return Guarded(Call::Look, [&] { return ::fstatat(dir, name, st, flags); });
}

int Fstat(int fd, struct stat* st) { return Guarded(Call::Look, [&] { return ::fstat(fd, st); }); }

int Statx(int dir, const char* name, int flags, unsigned mask, struct statx* st)
{
    return Guarded(Call::Look, [&] { return ::statx(dir, name, flags, mask, st); });
}

int Fstatfs(int fd, struct statfs* fs) { return Guarded(Call::Look, [&] { return ::fstatfs(fd, fs); }); }

ssize_t ReadLinkAt(int dir, const char* name, char* target, std::size_t size)
{
    return Guarded(Call::Look, [&] { return ::readlinkat(dir, name, target, size); });
}

int AccessAt(int dir, const char* name, int mode, int flags)
{
    return Guarded(Call::Look, [&] { return ::faccessat(dir, name, mode, flags); });
}

int QueuedBytes(int fd, int& bytes)
{
    return Guarded(Call::Look, [&] { return ::ioctl(fd, FIONREAD, &bytes); });
}

int Generation(int fd, std::uint64_t& generation)
{
    return Guarded(Call::Generation, [&] {
        int value = 0;  // the kernel writes an int, whatever the request's size says
        const int result = ::ioctl(fd, FS_IOC_GETVERSION, &value);
        // Widened as unsigned 32 bits, so a negative int such as -1 becomes 4294967295 rather than
        // a sign-extended value; on failure the generation is 0.
        generation = result == 0 ? std::uint32_t(value) : 0;
        return result;
    });
}

}  // namespace zanfo::sys
