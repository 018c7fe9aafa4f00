#pragma once
#include <cstddef>

namespace zanfo::sys {

// Every system call by which Zanfo reads or changes a user's files goes through
// a seam, so that a test can fail any one of them and watch what a run does
// then; so does the start of each thread a run spreads its work over. These
// are the calls, by kind, on every platform; each platform's side of the file
// layer asks Inject before it makes one.
enum class Call {
    Open, Read, Write, Fsync, Close, Link, Rename, Unlink, Chmod, Chown,
    ListXattr, GetXattr, SetXattr, GetAcl, SetAcl, Trash, Thread,
    TmpFile,  // an open that makes an unnamed file (O_TMPFILE)
    Mkdir,
    Exchange,   // two names swapping their files in one step (RENAME_EXCHANGE)
    NoReplace,  // a rename only while the new name is free (RENAME_NOREPLACE)
    Look,     // what a name or an open file is, where a link leads
    Watch,    // a watch on an input for writes while it is read
    Generation,  // an open file's generation (ext4, XFS, Btrfs keep one; tmpfs does not)
    // Windows: marking a file for deletion (or not), reading and setting its
    // security, and what a look at a path finds (a link, a folder others may write).
    Dispose, GetSecurity, SetSecurity, Reparse, Shared,
};

// What a test injects: 0 runs the call, an errno value fails it, Short halves
// its count. For the calls that only look (Reparse, Shared), Yes and No stand
// for what the look finds: the way to try what only a real system can show.
// For Trash on Windows, No is the user's No to the system's question before
// a file that the Recycle Bin would not keep is deleted for good.
inline constexpr int Short = -1, Yes = -2, No = -3;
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

// A look at the system (is this a link? may others write this folder?): what
// the system says, unless a test says otherwise.
bool Decide(Call call, bool actual);

}  // namespace zanfo::sys
