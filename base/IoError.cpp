#include "IoError.h"

#include <cerrno>
#include <cstring>

namespace zanfo {

IoError IoError::FromErrno(int code)
{
#ifdef EDQUOT
    if (code == EDQUOT) return DiskFull();
#endif
    if (code == ENOSPC) return DiskFull();
    return IoError(code, std::strerror(code));
}

// A short file is no failure of the platform's: the file simply ends too soon.
IoError IoError::EndOfFile() { return IoError(0, "Read beyond end of file", Why::TooShort); }

IoError IoError::DiskFull() { return IoError(ENOSPC, "Disk full"); }

IoError IoError::OutputMoved(Why why)
{
    return why == Why::NameTaken ? IoError(EEXIST, "a file appeared at the output name after it was checked", why)
                                 : IoError(0, "the file at the output name changed after it was checked", why);
}

IoError IoError::InputChanged() { return IoError(0, "the input changed while it was read", Why::InputChanged); }

}  // namespace zanfo
