#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace zanfo {

// Where the codec reads from. Errors are raised as IoError.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to count bytes; fewer only at the end of the source.
    virtual std::size_t Read(std::uint8_t* buffer, std::size_t count) = 0;
    // True when a read may wait on another process for as long as it likes (a
    // pipe, a terminal).
    virtual bool MayWait() const { return false; }
    // True when such a wait ends at a cancel on whatever thread it is made:
    // then a helper thread may read it. One that may wait and cannot tell is
    // read only by the thread that runs the codec.
    virtual bool CancelEndsWaits() const { return !MayWait(); }
};

// Where the codec writes to. Errors are raised as IoError.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Writes up to count bytes and returns how many; fewer means the medium is full.
    virtual std::size_t Write(const std::uint8_t* data, std::size_t count) = 0;
    // As ByteSource::MayWait and CancelEndsWaits, for writes.
    virtual bool MayWait() const { return false; }
    virtual bool CancelEndsWaits() const { return !MayWait(); }
    // The bytes written so far may start on their way to the disk; nothing waits for them.
    virtual void StartWriteBack() {}
};

// Writes all `count` bytes; raises IoError (Disk full) when the target takes fewer.
void WriteAll(ByteSink& target, const std::uint8_t* data, std::size_t count);

// A source over bytes held in memory.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override;

private:
    const std::string& bytes_;
    std::size_t position_ = 0;
};

// A sink into memory that takes at most `capacity` bytes, like a disk of that size.
class MemorySink final : public ByteSink {
public:
    explicit MemorySink(std::size_t capacity = SIZE_MAX) : capacity_(capacity) {}
    std::size_t Write(const std::uint8_t* data, std::size_t count) override;
    // Everything written so far.
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
    std::size_t capacity_;
};

}  // namespace zanfo
