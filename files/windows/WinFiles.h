#pragma once
// What the Windows side of the file layer shares: names in UTF-16, handles
// that close themselves, error codes as errno values (so that every message
// reads as on Linux), and reading and writing a handle.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "files/FileId.h"
#include "format/Stream.h"

namespace zanfo::files {

// A UTF-8 name as the system takes it, and back.
std::wstring Wide(const std::string& utf8);
std::string Narrow(const std::wstring& utf16);

// A name as the file calls take it: a long one (past MAX_PATH, less the room
// a folder's names need) in its \\?\ form, which every call takes however the
// system is set; others as they are.
// `always`: short names too (a folder whose names below may grow long).
std::wstring ApiPath(const std::wstring& path, bool always = false);
// A name without the \\?\ (\\?\UNC\) before it, as a person reads it.
std::wstring PlainPath(const std::wstring& path);

// The errno value that tells what a Win32 error code tells.
int ErrnoOf(DWORD error);
// The Win32 error code for an errno value (for a fault a test injects).
DWORD Win32Of(int error);

// A handle, closed when it goes.
class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(Handle&& other) noexcept : h_(other.Release()) {}
    Handle& operator=(Handle&& other) noexcept;
    ~Handle() { Close(); }
    HANDLE Get() const { return h_; }
    bool Valid() const { return h_ != nullptr; }
    HANDLE Release();
    void Close();

private:
    HANDLE h_ = nullptr;
};

// Which file a handle is (its volume's serial number and its file index).
FileId IdOf(HANDLE file);
// Which file, and which life of it: its creation and change times besides.
FileStamp StampOf(HANDLE file);
// What an open file looked like: for an input's change check.
InputState StateOf(HANDLE file);
// The full path of an open file or folder as the system knows it now.
std::string PathOf(HANDLE file);

// Reads a handle; a read is retried until full or at the end of the file or pipe.
class HandleSource final : public ByteSource {
public:
    explicit HandleSource(HANDLE h);
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
    bool MayWait() const override { return mayWait_; }
    std::uint64_t Consumed() const { return consumed_; }

private:
    HANDLE h_;
    bool mayWait_;
    bool atEnd_ = false;
    std::uint64_t consumed_ = 0;
};

// Writes a handle; a full disk shows as a short count.
class HandleSink final : public ByteSink {
public:
    explicit HandleSink(HANDLE h);
    std::size_t Write(const std::uint8_t* data, std::size_t count) override;
    bool MayWait() const override { return mayWait_; }
    // Nothing is buffered here: every Write went to the system.
    void Flush() {}

private:
    HANDLE h_;
    bool mayWait_;
};

}  // namespace zanfo::files
