#pragma once
#include <functional>

#include "Terminal.h"

namespace zanfo::cli {

// Lines from a file, a pipe or a descriptor, a byte at a time so that nothing
// after a line is taken; the platform gives the bytes. A line ends at LF (a CR
// before it is dropped). A stream that begins with a UTF-16 byte order mark
// (Notepad's "Unicode") has its first line read as UTF-16, two bytes a unit,
// and given as UTF-8 behind a UTF-8 byte order mark, which says what it was.
class ByteLines final : public LineSource {
public:
    // The next byte (0 to 255), or, negative, why there is none: the end,
    // an interrupt, or an error.
    static constexpr int kEnd = -1, kInterrupted = -2, kUnreadable = -3;
    using NextByte = std::function<int()>;

    // `mayBeWide`: a stream that may begin with a UTF-16 byte order mark (not a terminal's typing).
    explicit ByteLines(NextByte next, bool mayBeWide = true) : next_(std::move(next)), first_(mayBeWide) {}
    LineEnd ReadLine(Line& line) override;

private:
    int Next();
    LineEnd ReadWide(Line& line, bool little);

    NextByte next_;
    bool first_ = true;
    int held_[2] = {};
    int heldCount_ = 0, heldAt_ = 0;
};

}  // namespace zanfo::cli
