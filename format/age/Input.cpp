/*
 * Buffers a ByteSource in 64 KiB. Get and Peek draw on the bytes between begin_ and end_, and Fill
 * reloads the buffer once it is empty. Read copies from the buffer, but passes a large request
 * straight to the source once the buffer is drained. A short or empty source read sets atEnd_,
 * after which the source is not asked again.
 */
#include "Input.h"

#include <algorithm>
#include <cstring>

namespace zanfo::age {

namespace {
constexpr std::size_t kBuffer = 64 * 1024;
}

Input::Input(ByteSource& source) : source_(source), buffer_(kBuffer) {}

std::size_t Input::Read(std::uint8_t* into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (begin_ == end_) {
            if (atEnd_) break;
            // A remainder of at least a buffer skips the copy through buffer_. A short answer from
            // the source is taken as its end.
            if (count - done >= buffer_.size()) {
                const std::size_t n = source_.Read(into + done, count - done);
                done += n;
                atEnd_ = done < count;
                break;
            }
            if (!Fill()) break;
        }
        const std::size_t n = std::min(count - done, end_ - begin_);
        std::memcpy(into + done, buffer_.data() + begin_, n);
        begin_ += n;
        done += n;
    }
    Count(done);
    return done;
}

std::string_view Input::Peek(std::size_t count)
{
    count = std::min(count, buffer_.size());
    // Unread bytes move to the front so the rest of the buffer can be filled. Capping `count` at
    // the buffer's size lets the loop finish.
    while (end_ - begin_ < count && !atEnd_) {
        if (begin_ > 0) {
            std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        const std::size_t n = source_.Read(buffer_.data() + end_, buffer_.size() - end_);
        if (n == 0) atEnd_ = true;
        end_ += n;
    }
    return {reinterpret_cast<const char*>(buffer_.data() + begin_), std::min(count, end_ - begin_)};
}

bool Input::Fill()
{
    if (atEnd_) return false;
    begin_ = 0;
    end_ = source_.Read(buffer_.data(), buffer_.size());
    atEnd_ = end_ < buffer_.size();
    return end_ > 0;
}

}  // namespace zanfo::age
