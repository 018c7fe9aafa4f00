#include "Armor.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Broken.h"
#include "Primitives.h"

namespace zanfo::age {
namespace {

constexpr std::string_view kArmorBegin = "-----BEGIN AGE ENCRYPTED FILE-----";
constexpr std::string_view kArmorEnd = "-----END AGE ENCRYPTED FILE-----";
constexpr std::size_t kColumns = 64;

bool Space(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool MayBeArmor(std::string_view start, std::size_t looked)
{
    const bool fileEnded = start.size() < looked;
    while (!start.empty() && Space(start.front())) start.remove_prefix(1);
    if (start.starts_with(kArmorBegin)) return true;
    // The look ended in blank space or within the first line: what follows
    // decides. (A classic file's first 32 bytes are random, never all blank.)
    return !fileEnded && kArmorBegin.starts_with(start);
}

ArmorReader::ArmorReader(Input& in) : in_(in)
{
    for (std::string_view next = in_.Peek(1); !next.empty() && Space(next[0]); next = in_.Peek(1)) in_.Get();
    bool ended = false;
    if (Line(ended, kArmorBegin.size()) != kArmorBegin || !ended) Break(Failure::Armor, "not the armor's first line");
}

std::string_view ArmorReader::Line(bool& ended, std::size_t longest)
{
    std::size_t n = 0;
    int c;
    // A CR may stand before the LF; one character past the longest tells a
    // line that is too long.
    while ((c = in_.Get()) >= 0 && c != '\n') {
        if (n == longest + 1) Break(Failure::Armor, n > kColumns ? "a line of the wrong length in the armor"
                                                                 : "not the armor's first line");
        line_[n++] = char(c);
    }
    ended = c == '\n';
    if (ended && n && line_[n - 1] == '\r') --n;
    return {line_, n};
}

bool ArmorReader::NextLine()
{
    bool ended = false;
    const std::string_view line = Line(ended, kColumns);
    if (line == kArmorEnd) {
        for (int c; (c = in_.Get()) >= 0;)
            if (!Space(c)) Break(Failure::Armor, "something after the armor's end line");
        return false;
    }
    if (!ended) Break(Failure::Armor, "the armor has no end line");
    // Every line but the last is full and unpadded; the last is not empty.
    if (last_) Break(Failure::Armor, "a short line before the last in the armor");
    if (line.empty() || line.size() > kColumns) Break(Failure::Armor, "a line of the wrong length in the armor");
    for (std::size_t i = 0; i < line.size(); ++i)
        if (!Base64Character(line[i]) && !(line[i] == '=' && line.size() - i <= 2))
            Break(Failure::Armor, "a character that is not base64 in the armor");
    last_ = line.size() < kColumns || line.back() == '=';
    // A full line is 48 bytes of its own; the last one is padded to a multiple of four.
    const auto bytes = FromBase64(line, last_);
    if (!bytes) Break(Failure::Armor, "the armor's base64 is not canonical");
    std::memcpy(decoded_, bytes->data(), bytes->size());
    at_ = 0;
    size_ = bytes->size();
    return true;
}

std::size_t ArmorReader::Read(std::uint8_t* into, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        if (at_ == size_) {
            if (done_) break;
            if (!NextLine()) {
                done_ = true;
                break;
            }
        }
        const std::size_t n = std::min(count - done, size_ - at_);
        std::memcpy(into + done, decoded_ + at_, n);
        at_ += n;
        done += n;
    }
    return done;
}

}  // namespace zanfo::age
