/*
 * Reads and writes the people list kept beside the language, and words each result for the box
 * through the notes in NoteTexts. Said fills a note's marks, and ErrorWords turns a system error,
 * or a named refusal from reading a key file, into the user's words. ReadPeopleFile and
 * PeopleStatus both judge text with jobs::ReadPeople; a bad line outranks an empty list.
 * MakeOwnKey reports either the new key's line or why it was not made.
 */
#include "People.h"

#include <exception>

#include "base/Quote.h"
#include "crypto/SecretBytes.h"
#include "files/Platform.h"
#include "jobs/KeyFile.h"
#include "lang/MessageTexts.h"

namespace zanfo::form {
namespace {

const std::string kPeopleValueName = "People";

// The note with %1, %2 and %3 put in, each once.
std::string Said(NoteId note, const std::string& a, const std::string& b = {}, const std::string& c = {})
{
    std::string text = NoteTexts[note];
    // Only the first occurrence of each mark is replaced; a note without a mark drops that value.
    // For example, "%1 of %2" with "3" and "5" gives "3 of 5".
    for (const auto& [mark, value] : {std::pair{"%1", &a}, {"%2", &b}, {"%3", &c}})
        if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, 2, *value);
    return text;
}

// The system's error in the user's words where Zanfo has them.
std::string ErrorWords(int error, const char* refusal)
{
    // Only these four refusals, matched exactly, have their own notes; any other, or none, falls
    // back to the system's text for `error`.
    if (refusal) {
        const std::string_view why = refusal;
        if (why == "another user may write it") return NoteTexts[NoteKeyFileOthersWrite];
        if (why == "not a regular file") return NoteTexts[NoteKeyFileNotRegular];
        if (why == "too large for a key file") return NoteTexts[NoteKeyFileTooLarge];
        if (why == "it changed while it was read") return NoteTexts[NoteKeyFileChanged];
    }
    return SystemErrorText(error);
}

}  // namespace

std::string StoredPeople(LanguageStore& store)
{
    try {
        return store.Read(LanguageKeyPath, kPeopleValueName);
    } catch (const std::exception&) {
        // A failed read looks the same as no list kept: the box starts empty.
        return {};
    }
}

void StorePeople(LanguageStore& store, const std::string& list)
{
    try {
        store.Write(LanguageKeyPath, kPeopleValueName, list);
    } catch (const std::exception&) {
    }
}

std::string PeopleStatus(const jobs::People& people, bool& usable)
{
    // A bad line is reported even when keys came before it, and it makes the list unusable.
    usable = !people.badLine && !people.shown.empty();
    if (people.badLine) return Said(PeopleBadLine, std::to_string(people.badLine), NoteTexts[people.why]);
    if (people.shown.empty()) return NoteTexts[PeopleNone];
    return Said(PeopleCount, std::to_string(people.shown.size()));
}

PeopleFile ReadPeopleFile(const std::string& path)
{
    PeopleFile file;
    SecretBytes bytes;
    bool othersMayRead = false;
    const char* refusal = nullptr;
    const std::string name = QuotedName(path);
    if (const int error = ReadSecretFile(path, jobs::kKeyFileLimit, bytes, othersMayRead, refusal)) {
        file.problem = Said(PeopleFileUnreadable, name, ErrorWords(error, refusal));
        return file;
    }
    // The text is kept only when it parses with no bad line and at least one key.
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const jobs::People people = jobs::ReadPeople(text);
    if (people.badLine)
        file.problem = Said(PeopleFileBadLine, name, std::to_string(people.badLine), NoteTexts[people.why]);
    else if (people.shown.empty())
        file.problem = Said(PeopleFileNone, name);
    else
        file.lines = std::move(text);
    return file;
}

OwnKey MakeOwnKey(const std::string& path)
{
    OwnKey key;
    const std::string name = QuotedName(path);
    if (const jobs::NewKeyProblem problem = jobs::WriteNewKeyFile(path, key.publicKey)) {
        // A failure leaves `publicKey` and `line` empty, so only `message` carries anything.
        key.publicKey.clear();
        key.message = problem.exists ? Said(NewKeyExists, name) : Said(NewKeyFailed, name, ErrorWords(problem.error, problem.refusal));
        return key;
    }
    key.line = std::string(NoteTexts[PeopleMe]) + " " + key.publicKey;
    key.message = Said(NewKeyMade, name, key.publicKey);
    return key;
}

}  // namespace zanfo::form
