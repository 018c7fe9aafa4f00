#pragma once
// The ASCII armor of an age file ("-----BEGIN AGE ENCRYPTED FILE-----", the
// binary file in base64 lines of 64 columns, the end line), read as a stream:
// a line at a time is checked and decoded, so a file of any length is read in
// a few kilobytes, and a rule broken anywhere (its end too) ends the run.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Input.h"

namespace zanfo::age {

// True when `start`, the first bytes of a file (up to 64 of them, fewer only
// when the file is that short), may be armor: its first line after any blank
// space, or blank space as far as the look goes.
bool MayBeArmor(std::string_view start, std::size_t looked);

// The binary file inside the armor that `in` begins with. Raises Broken
// (Failure::Armor) for a first line that is not the armor's, at once, and for
// any later fault as it is read.
class ArmorReader final : public ByteSource {
public:
    explicit ArmorReader(Input& in);
    std::size_t Read(std::uint8_t* into, std::size_t count) override;
    bool MayWait() const override { return in_.MayWait(); }
    bool CancelEndsWaits() const override { return in_.CancelEndsWaits(); }

private:
    // Decodes the next line, or finds the end line (and nothing but blank
    // space after it); false at the end.
    bool NextLine();
    // One line without its end (LF or CRLF), at most `longest` characters.
    std::string_view Line(bool& ended, std::size_t longest);

    Input& in_;
    char line_[80];
    std::uint8_t decoded_[48];  // one line's bytes
    std::size_t at_ = 0, size_ = 0;
    bool last_ = false;    // the line decoded was short or padded: only the end line may follow
    bool done_ = false;
};

}  // namespace zanfo::age
