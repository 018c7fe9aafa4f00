#include "BlockLines.h"

#include <algorithm>
#include <cstring>

#include "crypto/Wipe.h"

namespace zanfo::cli {

BlockLines::BlockLines(Reader read) : read_(std::move(read)), block_(std::make_unique<char[]>(kBlock)) {}

BlockLines::~BlockLines() { SecureZero(block_.get(), filled_); }

LineEnd BlockLines::ReadLine(Line& line)
{
    line.Clear();
    bool any = false, nul = false;
    for (;;) {
        if (begin_ == end_) {
            const Got got = read_(block_.get(), kBlock);
            if (got.failed != LineEnd::Line) return got.failed;
            if (got.count == 0) {
                if (!any) return LineEnd::End;
                break;
            }
            begin_ = 0;
            end_ = got.count;
            filled_ = std::max(filled_, end_);
        }
        const char* start = block_.get() + begin_;
        const void* newline = std::memchr(start, '\n', end_ - begin_);
        const std::size_t stop = newline ? std::size_t(static_cast<const char*>(newline) - block_.get()) : end_;
        any = true;
        for (; begin_ < stop; ++begin_) {
            // The rest of a line too long stays for the next calls, which say so too.
            if (!line.Push(block_[begin_])) return LineEnd::TooLong;
            nul = nul || block_[begin_] == '\0';
        }
        if (newline) {
            ++begin_;
            break;
        }
    }
    if (!line.Empty() && line.Back() == '\r') line.Pop();
    return nul ? LineEnd::HoldsNul : LineEnd::Line;
}

}  // namespace zanfo::cli
