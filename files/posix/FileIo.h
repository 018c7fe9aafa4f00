#pragma once
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

struct stat;

#include "crypto/SecretBytes.h"
#include "files/FileId.h"
#include "files/Input.h"
#include "format/Cancel.h"
#include "format/Stream.h"

namespace zanfo::files {

// An open file descriptor, closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    ~UniqueFd();

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Gives up ownership.
    int Release();
    // Closes now; returns 0 or the errno of a failed close.
    int Close();

private:
    int fd_ = -1;
};

// Opens an existing file for reading only, without waiting for a writer at a
// pipe while it opens. errno on failure (EINVAL for a kind that is not allowed).
// `state`, when given, takes what the file was when opened.
UniqueFd OpenInput(const std::string& path, int& error, InputKind kind = InputKind::RegularOnly,
                   InputState* state = nullptr);

// Opens a regular file that a walk found, as InputFile::Open(const Found&) does.
UniqueFd OpenInput(const Found& found, int& error, InputState* state = nullptr);

InputState StateOf(int fd);
InputState StateOf(const struct stat& st);
// The stamp of the file at `name` in `dir`, a link itself rather than what it
// leads to. Returns 0 or an errno value.
int StampAt(int dir, const char* name, FileStamp& stamp);
// The identity in a stat record.
FileId IdOf(const struct stat& st);
// The full path of an open file or folder as the kernel knows it now.
std::string PathOf(int fd);
// True when a regular input is no longer what `before` saw, or `bytesRead`
// is not its size: it was truncated, grown or rewritten while it was read.
bool ChangedSince(const InputState& before, int fd, std::uint64_t bytesRead);

// Size of an open file in bytes, 0 when it is not a regular file.
std::uint64_t FileSize(int fd);

// File reads and writes go through a buffer of this size: one system call per
// 256 KiB rather than per 8 KiB chunk; a read or write of at least this much
// goes straight between the file and the caller's memory. This is deliberate and
// changes no byte: the codec still transforms the body in 8192-byte chunks
// (ChunkSize), exactly as the format's chunk loop does.
inline constexpr std::size_t FileBufferSize = 256 * 1024;

// A buffer of FileBufferSize bytes for file contents, plain ones among them:
// secret storage, taken from the system only when first used.
class StagingBuffer {
public:
    std::uint8_t* Get()
    {
        if (bytes_.empty()) bytes_ = SecretBytes(FileBufferSize);
        return bytes_.data();
    }

private:
    SecretBytes bytes_;
};

// Reads a file descriptor; a read is retried until full or at the end.
class FileSource final : public ByteSource {
public:
    explicit FileSource(int fd);
    // For a descriptor already known to be a regular file or not.
    FileSource(int fd, bool regular);
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override;
    bool MayWait() const override { return mayWait_; }
    // A read that may wait polls in short steps for the cancel flag.
    bool CancelEndsWaits() const override { return true; }
    // The bytes handed out by Read so far.
    std::uint64_t Consumed() const { return consumed_; }

private:
    // Reads until `count` bytes are in or the file ends; returns how many.
    std::size_t ReadFully(std::uint8_t* into, std::size_t count);

    int fd_;
    bool mayWait_;
    StagingBuffer buffer_;
    std::size_t begin_ = 0, end_ = 0;
    std::uint64_t consumed_ = 0;
    bool atEnd_ = false;
};

// Writes a file descriptor; a full disk shows as a short count, a file-size
// limit as the error it is.
class FileSink final : public ByteSink {
public:
    explicit FileSink(int fd);
    FileSink(int fd, bool regular);
    std::size_t Write(const std::uint8_t* data, std::size_t count) override;
    bool MayWait() const override { return mayWait_; }
    // A write that may wait polls in short steps for the cancel flag.
    bool CancelEndsWaits() const override { return true; }
    void StartWriteBack() override;
    // Writes out what is buffered; raises IoError (Disk full included).
    void Flush();

private:
    // Writes `count` bytes out; returns how many, fewer when the medium is full.
    std::size_t WriteFully(const std::uint8_t* data, std::size_t count);
    // Writes out the buffer; false when the medium is full.
    bool Drain();

    int fd_;
    bool mayWait_;
    StagingBuffer buffer_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0, handedBack_ = 0;
};

}  // namespace zanfo::files
