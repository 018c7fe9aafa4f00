#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace zanfo::sys {

// Every system call by which Zanfo reads or changes a user's files goes through
// here, so that a test can fail any one of them and watch what a run does then;
// so does the start of each thread a run spreads its work over.
enum class Call {
    Open, Read, Write, Fsync, Close, Link, Rename, Unlink, Chmod, Chown,
    ListXattr, GetXattr, SetXattr, GetAcl, SetAcl, Trash, Thread,
    TmpFile,  // an open that makes an unnamed file (O_TMPFILE)
    Mkdir,
};

// What a test injects: 0 runs the call, an errno value fails it, Short halves its count.
inline constexpr int Short = -1;
class Faults {
public:
    virtual ~Faults() = default;
    virtual int Next(Call call) = 0;
};

// The injector in force; nullptr (always, outside tests) runs every call as it is.
extern Faults* faults;

// Asks the injector about `call`: 0 to go on, otherwise the errno to fail with
// (errno is set) or Short.
int Inject(Call call);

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
