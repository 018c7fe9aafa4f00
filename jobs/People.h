#pragma once
// The people a file is protected for, as the window's list holds them: one a
// line, a name if the user likes and then the public key ("Ana age1..."), or
// the key alone. Blank lines and lines that begin with # are passed over: a #
// keeps someone in the list and out of this file.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "MessageId.h"
#include "format/age/Keys.h"

namespace zanfo::jobs {

struct People {
    // One key for each person, in the list's order (a key given twice counts once),
    // and the name given beside it (empty where none).
    std::vector<age::Recipient> keys;
    std::vector<std::string> names;
    // The first line that is no person: its number from 1, and why (a note
    // of its own); 0 when every line is one.
    std::size_t badLine = 0;
    NoteId why = NoteCount;
};

People ReadPeople(std::string_view text);

// What a window calls one of them: the name, or the key shortened
// ("age1qyqs…3kls") where the line gave none.
std::string PersonShown(const People& people, std::size_t index);

}  // namespace zanfo::jobs
