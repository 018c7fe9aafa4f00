#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <vector>
#include "format/Stream.h"

namespace zanfo::age {

// Bytes from a source, a byte at a time for the header and the armor's lines,
// with a look ahead; the payload's large reads go straight past the buffer
// once it is empty. It only ever holds what a protected file is made of.
class Input final : public ByteSource {
public:
    explicit Input(ByteSource& source);
    // The next byte, or -1 at the end.
    int Get()
    {
        if (begin_ == end_ && !Fill()) return -1;
        Count(1);
        return buffer_[begin_++];
    }
    // Up to `count` bytes; fewer only at the end.
    std::size_t Read(std::uint8_t* into, std::size_t count) override;
    bool MayWait() const override { return source_.MayWait(); }
    bool CancelEndsWaits() const override { return source_.CancelEndsWaits(); }
    // The bytes taken so far.
    // The bytes taken so far; another thread may ask (an armored file's
    // progress is told from the text taken, while a thread reads ahead).
    std::uint64_t Taken() const { return taken_.load(std::memory_order_relaxed); }
    // Up to `count` of the next bytes (at most the buffer's size), left to be read.
    std::string_view Peek(std::size_t count);

private:
    bool Fill();

    ByteSource& source_;
    std::vector<std::uint8_t> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    // Written by the one thread that reads: a plain add, seen whole by others.
    void Count(std::uint64_t n) { taken_.store(taken_.load(std::memory_order_relaxed) + n, std::memory_order_relaxed); }
    std::atomic<std::uint64_t> taken_{0};
    bool atEnd_ = false;
};

}  // namespace zanfo::age
