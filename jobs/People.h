#pragma once
// The people a file is protected for, as the window's list holds them: one a
// line, a name if the user likes and then the public key ("Ana age1..."), or
// the key alone. Blank lines and lines that begin with # are passed over: a #
// keeps someone in the list and out of this file.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "MessageId.h"
#include "format/age/Keys.h"

namespace zanfo::jobs {

struct People {
    // People's own keys, and the public keys of hardware keys by the plugin
    // that runs them, in the list's order (a key given twice counts once).
    std::vector<age::Recipient> keys;
    std::map<std::string, std::vector<std::string>> plugins;
    // Each person as a window names them, in the list's order: the name
    // given, or the key shortened ("age1qyqs…3kls") where the line gave none.
    std::vector<std::string> shown;
    // The first line that is no person: its number from 1, and why (a note
    // of its own); 0 when every line is one.
    std::size_t badLine = 0;
    NoteId why = NoteCount;
};

People ReadPeople(std::string_view text);

// The people, named one after the other ("Ana, Rui, age1qyqs…3kls").
std::string PeopleShown(const People& people);

}  // namespace zanfo::jobs
