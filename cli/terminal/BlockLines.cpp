/*
 * Splits a stream into lines, reading a block at a time into secret storage. begin_ and end_ mark
 * the unread part of the block, which is kept between calls; the block is refilled only once that
 * part is used up.
 */
#include "BlockLines.h"

#include <algorithm>
#include <cstring>


namespace zanfo::cli {

BlockLines::BlockLines(Reader read) : read_(std::move(read)), block_(kBlock) {}

BlockLines::~BlockLines() = default;

LineEnd BlockLines::ReadLine(Line& line)
{
    line.Clear();
    bool any = false, nul = false;
    for (;;) {
        if (begin_ == end_) {
            const Got got = read_(Block(), kBlock);
            // A read failure is returned at once, even partway through a line.
            if (got.failed != LineEnd::Line) return got.failed;
            if (got.count == 0) {
                // The end with no bytes read gives End; otherwise a last line without LF is still
                // given.
                if (!any) return LineEnd::End;
                break;
            }
            begin_ = 0;
            end_ = got.count;
        }
        const char* start = Block() + begin_;
        const void* newline = std::memchr(start, '\n', end_ - begin_);
        const std::size_t stop = newline ? std::size_t(static_cast<const char*>(newline) - Block()) : end_;
        // Set even for an empty line, so "\n" gives an empty Line, not End.
        any = true;
        for (; begin_ < stop; ++begin_) {
            // The rest of a line too long stays for the next calls, which say so too.
            if (!line.Push(Block()[begin_])) return LineEnd::TooLong;
            nul = nul || Block()[begin_] == '\0';
        }
        if (newline) {
            ++begin_;
            break;
        }
    }
    // "abc\r\n" gives "abc".
    if (!line.Empty() && line.Back() == '\r') line.Pop();
    return nul ? LineEnd::HoldsNul : LineEnd::Line;
}

}  // namespace zanfo::cli
