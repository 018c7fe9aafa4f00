#pragma once
// The rules of the people box (Codify for people's keys) without a toolkit:
// the list kept between runs, what the line under it says as the user types,
// a file of public keys read into it, and the user's own key made.
#include <string>

#include "jobs/People.h"
#include "lang/LanguageChoice.h"

namespace zanfo::form {

// The list of people as the user last left it (value "People" beside the
// language), its lines as typed; empty when none is kept or the store cannot
// be read. Keeping it may fail: that costs only the list.
std::string StoredPeople(LanguageStore& store);
void StorePeople(LanguageStore& store, const std::string& list);

// What the box says under the list: how many public keys it holds, none yet,
// or the first line that is no person and why. `usable`: whether OK may take it.
std::string PeopleStatus(const jobs::People& people, bool& usable);

// A file of public keys (one a line, as age's -R reads them, names allowed
// as in the list) read to be added to the list: its lines, or why not, said
// (`problem`). Read only when no other user may write it: a key someone
// else put there would protect the user's files for them.
struct PeopleFile {
    std::string lines;
    std::string problem;
};
PeopleFile ReadPeopleFile(const std::string& path);

// The user's own key file made at `path` (its owner alone may read it, never
// over a file that stands there): the line for the list ("Me age1..."), its
// public key, and what to tell the user; `line` empty when it was not made.
struct OwnKey {
    std::string line, publicKey, message;
};
OwnKey MakeOwnKey(const std::string& path);

}  // namespace zanfo::form
