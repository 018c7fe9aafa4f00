#pragma once
#include <string>
#include <string_view>

namespace zanfo {

// A file name as it may be shown: as it is when it is plain UTF-8 text, and
// otherwise quoted the way a shell takes it back ('a'$'\033''[2J'), as GNU ls
// quotes such names. Control bytes, invalid UTF-8, the C1 controls and the
// characters that turn the direction of text would otherwise speak to the
// terminal, or make one name look like another.
std::string QuotedName(std::string_view name);

}  // namespace zanfo
