/*
 * Provides the Windows pieces the file layer shares: UTF-8/UTF-16 conversion, adding and removing
 * the long-path prefix, mapping between Win32 error codes and errno values, a move-only owning
 * HANDLE, identity and time queries on open handles, and a ByteSource and ByteSink over a handle.
 * Paths pass through ApiPath before reaching the system and through PlainPath before being shown.
 * System errors go through ErrnoOf into IoError, and injected errno faults come back through
 * Win32Of. HandleSource checks the shared cancelRequested flag before reading and after each
 * chunk, so a cancel stops a long read between system calls.
 */
#include "WinFiles.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "SysCall.h"
#include "base/IoError.h"
#include "format/Cancel.h"

namespace zanfo::files {

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty()) return {};
    // The first call, with no output buffer, returns the length in wide characters. No terminator
    // is counted, because the input length is given explicitly.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string Narrow(const std::wstring& utf16)
{
    if (utf16.empty()) return {};
    // Same two-pass pattern as Wide: size the output first, then convert into it.
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), int(utf16.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring ApiPath(const std::wstring& path, bool always)
{
    if ((path.size() < MAX_PATH - 12 && !always) || path.rfind(L"\\\\?\\", 0) == 0 || path.rfind(L"\\\\.\\", 0) == 0) return path;
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD n = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    // On success GetFullPathNameW returns the length without the NUL, so any n of `size` or more,
    // like a failure, falls back to the path as given.
    if (n == 0 || n >= size) return path;
    full.resize(n);
    // For example, \\server\share\f becomes \\?\UNC\server\share\f.
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);  // \\server\share
    return L"\\\\?\\" + full;
}

std::wstring PlainPath(const std::wstring& path)
{
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) return L"\\\\" + path.substr(8);
    if (path.rfind(L"\\\\?\\", 0) == 0) return path.substr(4);
    return path;
}

// Any code not listed becomes EIO.
int ErrnoOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD: return EACCES;
    // Another program holds the file open (and shares it not): said as such.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EBUSY;
    case ERROR_WRITE_PROTECT: return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    case ERROR_DIRECTORY: return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW: return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER: return EINVAL;
    case ERROR_NOT_SAME_DEVICE: return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
    case ERROR_OPERATION_ABORTED: return EINTR;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA: return EPIPE;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION: return ENOTSUP;
    case ERROR_FILE_TOO_LARGE: return EFBIG;
    default: return EIO;
    }
}

// Only the listed values round-trip. For example, ENOMEM becomes ERROR_GEN_FAILURE, which ErrnoOf
// turns back into EIO.
DWORD Win32Of(int error)
{
    switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EACCES: return ERROR_ACCESS_DENIED;
    case EBUSY: return ERROR_SHARING_VIOLATION;
    case EEXIST: return ERROR_FILE_EXISTS;
    case ENOSPC: return ERROR_DISK_FULL;
    case EINTR: return ERROR_OPERATION_ABORTED;
    case EFBIG: return ERROR_FILE_TOO_LARGE;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    default: return ERROR_GEN_FAILURE;
    }
}

Handle& Handle::operator=(Handle&& other) noexcept
{
    // Without the self-move check, Close would close the handle that the same object is about to
    // take back.
    if (this != &other) {
        Close();
        h_ = other.Release();
    }
    return *this;
}

HANDLE Handle::Release()
{
    HANDLE h = h_;
    h_ = nullptr;
    return h;
}

void Handle::Close()
{
    // Release clears `h_` before the close, so the handle can never be closed twice. The close
    // result is ignored.
    if (h_) sys::Close(Release());
}

FileId IdOf(HANDLE file)
{
    BY_HANDLE_FILE_INFORMATION info{};
    // On failure a default FileId comes back.
    if (!::GetFileInformationByHandle(file, &info)) return {};
    return {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

namespace {

// A FILETIME or LARGE_INTEGER time (100 ns steps) as seconds and nanoseconds.
void Split(std::uint64_t ticks, std::int64_t& seconds, std::int64_t& nanoseconds)
{
    // For example, 15,000,000 ticks split into 1 second and 500,000,000 nanoseconds. The count is
    // not shifted to another epoch.
    seconds = std::int64_t(ticks / 10'000'000);
    nanoseconds = std::int64_t(ticks % 10'000'000) * 100;
}

}  // namespace

FileStamp StampOf(HANDLE file)
{
    FileStamp stamp;
    stamp.id = IdOf(file);
    FILE_BASIC_INFO basic{};
    // If the query fails, the change and creation times keep their defaults while the id is still
    // filled in.
    if (::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) {
        Split(std::uint64_t(basic.ChangeTime.QuadPart), stamp.changedSeconds, stamp.changedNanoseconds);
        Split(std::uint64_t(basic.CreationTime.QuadPart), stamp.bornSeconds, stamp.bornNanoseconds);
    }
    return stamp;
}

InputState StateOf(HANDLE file)
{
    InputState state;
    BY_HANDLE_FILE_INFORMATION info{};
    // Pipes, consoles and failed queries return a default state, with no id or size.
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)) return state;
    state.id = {info.dwVolumeSerialNumber, (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    // "Regular" here only means not a directory.
    state.regular = !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    state.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // FILETIME counts 100 ns steps.
    const std::uint64_t ticks =
        (std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    Split(ticks, state.modifiedSeconds, state.modifiedNanoseconds);
    FILE_BASIC_INFO basic{};
    if (::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        Split(std::uint64_t(basic.ChangeTime.QuadPart), state.changedSeconds, state.changedNanoseconds);
    return state;
}

std::string PathOf(HANDLE file)
{
    // The first try uses MAX_PATH + 1 characters. When that is too small, the call returns the
    // size it needs, and one retry is made with that size.
    std::vector<wchar_t> path(MAX_PATH + 1);
    DWORD n = ::GetFinalPathNameByHandleW(file, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    if (n >= path.size()) {
        path.resize(n + 1);
        n = ::GetFinalPathNameByHandleW(file, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
    }
    // A zero means failure. A length still too large means the name grew between the two calls,
    // and an empty string comes back.
    if (n == 0 || n >= path.size()) return {};
    std::wstring text(path.data(), n);
    // The \\?\ the system puts before a drive's paths is no part of the name a user knows.
    return Narrow(PlainPath(text));
}

namespace {

// Only a file on a disk is sure never to keep a read or a write waiting on
// another process.
bool MayWaitOnOthers(HANDLE h) { return ::GetFileType(h) != FILE_TYPE_DISK; }

// The most one call reads or writes.
constexpr DWORD kMostAtOnce = 1 << 30;

}  // namespace

// Whether the handle may wait on another process is decided once, at construction.
HandleSource::HandleSource(HANDLE h) : h_(h), mayWait_(MayWaitOnOthers(h)) {}

std::size_t HandleSource::Read(std::uint8_t* buffer, std::size_t count)
{
    // A cancel is honoured before any read is made.
    if (cancelRequested.load(std::memory_order_relaxed)) throw Cancelled();
    std::size_t done = 0;
    // Once `atEnd_` is set it stays set, so later calls return 0 without touching the handle.
    while (done < count && !atEnd_) {
        DWORD n = 0;
        // Each request is capped at 1 GiB, since ReadFile takes a DWORD count. For example, a 3
        // GiB request takes three calls.
        const DWORD ask = DWORD(std::min<std::size_t>(count - done, kMostAtOnce));
        if (!sys::Read(h_, buffer + done, ask, &n)) {
            const DWORD error = ::GetLastError();
            // A pipe whose writer is gone has ended.
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
                atEnd_ = true;
                break;
            }
            // An aborted read counts as a cancel only while the flag is set; otherwise it becomes
            // an EINTR IoError.
            if (error == ERROR_OPERATION_ABORTED && cancelRequested) throw Cancelled();
            throw IoError::FromErrno(ErrnoOf(error));
        }
        // A successful read of zero bytes is end of file.
        if (n == 0) atEnd_ = true;
        done += n;
        if (cancelRequested.load(std::memory_order_relaxed)) throw Cancelled();
    }
    // `consumed_` adds up the bytes delivered over all calls.
    consumed_ += done;
    return done;
}

HandleSink::HandleSink(HANDLE h) : h_(h), mayWait_(MayWaitOnOthers(h)) {}

std::size_t HandleSink::Write(const std::uint8_t* data, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        DWORD n = 0;
        const DWORD ask = DWORD(std::min<std::size_t>(count - done, kMostAtOnce));
        if (!sys::Write(h_, data + done, ask, &n)) {
            const DWORD error = ::GetLastError();
            // The bytes already written stay counted in `done`, and the short count is returned.
            if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) break;  // the codec reports it
            throw IoError::FromErrno(ErrnoOf(error));
        }
        // A write that takes nothing stops the loop instead of repeating forever.
        if (n == 0) break;
        done += n;
    }
    return done;
}

}  // namespace zanfo::files
