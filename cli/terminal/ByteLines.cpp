#include "ByteLines.h"

namespace zanfo::cli {
namespace {

LineEnd EndOf(int failure, bool any)
{
    if (failure == ByteLines::kInterrupted) return LineEnd::Interrupted;
    if (failure == ByteLines::kUnreadable) return LineEnd::Unreadable;
    return any ? LineEnd::Line : LineEnd::End;
}

}  // namespace

int ByteLines::Next()
{
    if (heldAt_ < heldCount_) return held_[heldAt_++];
    return next_();
}

LineEnd ByteLines::ReadLine(Line& line)
{
    line.Clear();
    if (first_) {
        first_ = false;
        // The first two bytes tell a UTF-16 stream; otherwise they are read again below.
        for (; heldCount_ < 2; ++heldCount_) {
            held_[heldCount_] = next_();
            if (held_[heldCount_] < 0) break;
        }
        if (heldCount_ == 2 && ((held_[0] == 0xFF && held_[1] == 0xFE) || (held_[0] == 0xFE && held_[1] == 0xFF))) {
            heldAt_ = heldCount_;
            return ReadWide(line, held_[0] == 0xFF);
        }
        if (heldCount_ < 2) ++heldCount_;  // the failure that ended the look is given again too
    }
    bool any = false, nul = false;
    for (;;) {
        const int b = Next();
        if (b < 0) {
            if (b != kEnd || !any) return EndOf(b, any);
            break;
        }
        any = true;
        if (b == '\n') break;
        if (!line.Push(char(b))) return LineEnd::TooLong;
        nul = nul || b == 0;
    }
    if (!line.Empty() && line.Back() == '\r') line.Pop();
    // No one can type a NUL into the window's password box.
    return nul ? LineEnd::HoldsNul : LineEnd::Line;
}

// Units up to U+000A, as UTF-8 behind a UTF-8 byte order mark. A surrogate
// without its other half is written as the three bytes it would be, which no
// UTF-8 reader takes: the line is refused as no text.
LineEnd ByteLines::ReadWide(Line& line, bool little)
{
    line.Push('\xEF');
    line.Push('\xBB');
    line.Push('\xBF');
    bool any = false, nul = false, carriage = false;
    char32_t pending = 0;  // a high surrogate waiting for its other half
    for (;;) {
        const int a = Next();
        const int b = a < 0 ? a : Next();
        if (a < 0 || b < 0) {
            const int failure = a < 0 ? a : b;
            if (failure != kEnd || !any) return EndOf(failure, any);
            break;
        }
        any = true;
        const char32_t unit = little ? char32_t(a | b << 8) : char32_t(a << 8 | b);
        if (unit == 0x0A) break;
        if (carriage && !PushUtf8(line, 0x0D)) return LineEnd::TooLong;
        carriage = unit == 0x0D;
        if (carriage) continue;
        if (pending && unit >= 0xDC00 && unit < 0xE000) {
            if (!PushUtf8(line, 0x10000 + ((pending - 0xD800) << 10) + (unit - 0xDC00))) return LineEnd::TooLong;
            pending = 0;
            continue;
        }
        if (pending && !PushUtf8(line, pending)) return LineEnd::TooLong;
        pending = unit >= 0xD800 && unit < 0xDC00 ? unit : 0;
        if (pending) continue;
        nul = nul || unit == 0;
        if (!PushUtf8(line, unit)) return LineEnd::TooLong;
    }
    if (pending && !PushUtf8(line, pending)) return LineEnd::TooLong;
    return nul ? LineEnd::HoldsNul : LineEnd::Line;
}

}  // namespace zanfo::cli
