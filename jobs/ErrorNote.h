#pragma once
// The system's common errors in the program's own words. On Windows the C
// library's words are English whatever the language, and the system's own
// come only in the languages installed with it; the file layer reports errno
// values there too, so these say them in the user's language. Elsewhere the C
// library says them in the user's language itself.
#include <cerrno>
#include <optional>

#include "MessageId.h"

namespace zanfo {

// The note that says what errno value `error` means; nothing for an error
// with no words of Zanfo's, and on any system but Windows (the C library's
// own are used).
inline std::optional<NoteId> ErrorNote([[maybe_unused]] int error)
{
#ifndef _WIN32
    return std::nullopt;
#else
    switch (error) {
    case ENOENT: return ErrNoSuchFile;
    case EACCES:
    case EPERM: return ErrNoPermission;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return ErrDiskFull;
    case EROFS: return ErrReadOnly;
    case EEXIST: return ErrExists;
    case EISDIR: return ErrIsFolder;
    case ENOTDIR: return ErrNotFolder;
    case ENAMETOOLONG: return ErrNameTooLong;
    case EIO: return ErrDisk;
    case EFBIG: return ErrTooLarge;
    case ENOMEM: return ErrNoMemory;
    case EBUSY:
#ifdef ETXTBSY
    case ETXTBSY:
#endif
        return ErrBusy;
    case EMFILE:
    case ENFILE: return ErrTooManyOpen;
    default: return std::nullopt;
    }
#endif
}

}  // namespace zanfo
