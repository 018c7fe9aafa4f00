/*
 * Wraps each Win32 call the file layer makes behind a fault-injection check. Each function first
 * asks sys::Inject about its Call. A positive answer makes it fail the way the system would: it
 * returns the system's failure value and sets the last error from errno through Win32Of. Read and
 * Write also accept a Short fault that halves the requested count, and Recycle takes No as the
 * user declining. Without a fault, the call goes straight to the system, with any path passed
 * through ApiPath first.
 */
#include "SysCall.h"

#include <shellapi.h>

#include <vector>

#include "WinFiles.h"

namespace zanfo::sys {
namespace {

// Fails as the system would, with the last error of the injected fault.
template <typename Result>
Result Failed(Result failure)
{
    ::SetLastError(files::Win32Of(errno));
    // The caller's own failure value is returned, so each wrapper fails in a single line.
    return failure;
}

}  // namespace

HANDLE CreateFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
                  SECURITY_ATTRIBUTES* security)
{
    // INVALID_HANDLE_VALUE is what CreateFileW returns on failure, and Handle's constructor turns
    // it into null.
    if (Inject(Call::Open) > 0) return Failed(INVALID_HANDLE_VALUE);
    return ::CreateFileW(files::ApiPath(path).c_str(), access, share, security, disposition, flags, nullptr);
}

BOOL Read(HANDLE file, void* buffer, DWORD count, DWORD* done)
{
    const int fault = Inject(Call::Read);
    if (fault > 0) return Failed(FALSE);
    // With a Short fault, asking for 10 bytes reads at most 5. A count of 1 is left whole, because
    // halving it would ask for 0 bytes, and a read of 0 looks like end of file to HandleSource.
    return ::ReadFile(file, buffer, fault == Short && count > 1 ? count / 2 : count, done, nullptr);
}

BOOL Write(HANDLE file, const void* data, DWORD count, DWORD* done)
{
    const int fault = Inject(Call::Write);
    if (fault > 0) return Failed(FALSE);
    return ::WriteFile(file, data, fault == Short && count > 1 ? count / 2 : count, done, nullptr);
}

BOOL Flush(HANDLE file)
{
    if (Inject(Call::Fsync) > 0) return Failed(FALSE);
    return ::FlushFileBuffers(file);
}

BOOL Close(HANDLE file)
{
    if (Inject(Call::Close) > 0) {
        ::CloseHandle(file);  // a close that fails still releases the handle
        return Failed(FALSE);
    }
    return ::CloseHandle(file);
}

BOOL Rename(HANDLE file, const std::wstring& to, bool replace)
{
    if (Inject(Call::Rename) > 0) return Failed(FALSE);
    const std::wstring target = files::ApiPath(to);
    // FILE_RENAME_INFO ends in a one-element FileName array. The extra wchar_t and the zero fill
    // leave a terminator after the copied name, and the full storage size is passed on.
    const std::size_t bytes = sizeof(FILE_RENAME_INFO) + target.size() * sizeof(wchar_t);
    std::vector<unsigned char> storage(bytes + sizeof(wchar_t), 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(storage.data());
    info->ReplaceIfExists = replace ? TRUE : FALSE;
    info->RootDirectory = nullptr;
    // The length is in bytes and excludes the terminator; for example, a 20-character target gives
    // 40.
    info->FileNameLength = DWORD(target.size() * sizeof(wchar_t));
    std::copy(target.begin(), target.end(), info->FileName);
    return ::SetFileInformationByHandle(file, FileRenameInfo, info, DWORD(storage.size()));
}

BOOL SetAttributes(HANDLE file, DWORD attributes)
{
    if (Inject(Call::Chmod) > 0) return Failed(FALSE);
    FILE_BASIC_INFO info{};  // times of 0: left as they are
    info.FileAttributes = attributes;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof info);
}

BOOL Dispose(HANDLE file, bool deleteOnClose)
{
    if (Inject(Call::Dispose) > 0) return Failed(FALSE);
    FILE_DISPOSITION_INFO info{};
    // Passing FALSE removes a delete mark set earlier on the same file.
    info.DeleteFile = deleteOnClose ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &info, sizeof info);
}

Recycled Recycle(const std::wstring& path)
{
    const int fault = Inject(Call::Trash);
    // An injected No stands for the user answering no to the permanent-delete warning, so it
    // yields Declined without touching the file.
    if (fault == No) return Recycled::Declined;
    if (fault > 0) return Recycled::No;
    std::wstring from = path;
    // The shell takes a list that ends in an empty name. c_str supplies the second NUL after the
    // one pushed here.
    from.push_back(L'\0');  // a list of names, ended by an empty one
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    // No question for the Recycle Bin itself, but the warning before a file
    // would be lost for good: without it the system deletes such a file
    // silently and reports success.
    operation.fFlags = FOF_ALLOWUNDO | FOF_NOCONFIRMATION | FOF_WANTNUKEWARNING | FOF_SILENT | FOF_NOERRORUI;
    // The first three characters serve as the drive root; for example, "C:\dir\a.txt" gives "C:\".
    const std::wstring root = path.substr(0, 3);
    SHQUERYRBINFO before{}, after{};
    before.cbSize = after.cbSize = sizeof before;
    // If the bin cannot be counted before the delete, a permanent delete cannot be detected, and
    // success reads as Yes.
    const bool counted = SUCCEEDED(::SHQueryRecycleBinW(root.c_str(), &before));
    const int result = ::SHFileOperationW(&operation);
    // The flag is set when the user refuses the warning. That is checked before the result code,
    // so a refusal is never reported as No.
    if (operation.fAnyOperationsAborted) return Recycled::Declined;
    if (result != 0) return Recycled::No;
    // If the bin holds no more items than before, the file did not go there. For example, 7 items
    // before and 7 after gives ForGood.
    if (counted && SUCCEEDED(::SHQueryRecycleBinW(root.c_str(), &after)) && after.i64NumItems <= before.i64NumItems)
        return Recycled::ForGood;
    return Recycled::Yes;
}

}  // namespace zanfo::sys
