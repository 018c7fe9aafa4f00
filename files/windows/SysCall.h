#pragma once
// The Win32 calls behind the seam of files/SysCall.h. A failed call returns
// as the system's would, with the last error set.
#include <windows.h>

#include <string>

#include "files/SysCall.h"

namespace zanfo::sys {

HANDLE CreateFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
                  SECURITY_ATTRIBUTES* security = nullptr);
BOOL Read(HANDLE file, void* buffer, DWORD count, DWORD* done);
BOOL Write(HANDLE file, const void* data, DWORD count, DWORD* done);
BOOL Flush(HANDLE file);
BOOL Close(HANDLE file);
// Renames an open file (it needs DELETE access) to a full path; without
// `replace`, only while no file has that name.
BOOL Rename(HANDLE file, const std::wstring& to, bool replace);
// Sets an open file's attributes (Call::Chmod).
BOOL SetAttributes(HANDLE file, DWORD attributes);
// Marks an open file to go when its last handle closes, or takes the mark off.
BOOL Dispose(HANDLE file, bool deleteOnClose);
// Moves a file to the Recycle Bin. Where the bin would not keep it (turned
// off for the drive, the file too large for it) the system deletes such a
// file for good; here it asks first, and No is Declined. A test injects No
// for that answer. ForGood: the user agreed, and it is gone (the bin holds
// no more items than before).
enum class Recycled { Yes, Declined, ForGood, No };
Recycled Recycle(const std::wstring& path);

}  // namespace zanfo::sys
