#pragma once
// The password box's rules without a toolkit, for both windows: what the line
// may hold in the format chosen, whether the second line agrees, when OK may
// be pressed, and how the meter prices a guess. Each window draws what these
// decide, and refuses a keystroke by CanHold.
#include <optional>
#include <string>
#include <string_view>

#include "format/CodePage.h"
#include "jobs/Format.h"
#include "strength/Strength.h"

namespace zanfo::form {

// What is in the box. The lines are UTF-16, as both toolkits hold them.
struct PasswordLines {
    std::u16string_view line;
    std::optional<std::u16string_view> again;  // the second line, where the box asks for one
    bool formatOffered = false;                // the box offers the choice of format
    std::optional<jobs::Format> chosen;        // the format chosen; nothing: none yet
    bool anyCharacter = false;                 // no choice offered: the line takes any character (to open a file)
};

// What the box shows for it.
struct PasswordVerdict {
    bool anyCharacter = false;         // the line takes every character: the modern format, or opening
    std::optional<char32_t> refused;   // the first character of the line the classic format cannot carry
    bool mismatch = false;             // the second line is typed and differs from the first
    bool needsFormat = false;          // a choice is offered and none is made yet
    bool okEnabled = false;
    bool rated = false;                // the meter shows a verdict: not for a line its format cannot carry
    GuessCost cost = GuessCost::Classic;
};

PasswordVerdict Judge(const PasswordLines& lines, const CodePage& page);

// What the strength meter shows for the line as it stands.
struct Meter {
    int filled = 0;  // fifths of the bar, 0 to 5
    int level = -1;  // the level whose colour fills it; -1: none
    std::string verdict, time;
};
// `strength` of the line (`empty` or not) as judged; where the box offers the
// choice, the time says why the formats price it differently.
Meter MeterFor(const Strength& strength, bool empty, const PasswordVerdict& judged, bool formatOffered);

// True when a line for the classic format may hold `c` (in the code page the
// password is hashed in).
bool ClassicCanHold(char32_t c, const CodePage& page);

}  // namespace zanfo::form
