/*
 * Turns the window's list of people, one per line, into the keys a file is protected for: each
 * line's last blank-separated word is a key, and any text before it is that person's name.
 * ReadPeople fills People's native keys, its plugin recipients grouped by plugin, and one shown
 * name per kept key. It stops at the first line whose word is neither kind, recording that line's
 * number and, through WhyNoKey, the note that says why. PeopleShown joins the shown names for the
 * success box.
 */
#include "People.h"

#include <algorithm>
#include <cctype>

#include "format/age/Plugin.h"

namespace zanfo::jobs {
namespace {

constexpr std::string_view kBlank = " \t";

// Strips spaces and tabs from both ends, and an all-blank line gives the empty view; once a
// non-blank character is found, find_last_not_of cannot return npos.
std::string_view Trimmed(std::string_view line)
{
    const std::size_t first = line.find_first_not_of(kBlank);
    if (first == std::string_view::npos) return {};
    return line.substr(first, line.find_last_not_of(kBlank) - first + 1);
}

// The unsigned char casts keep bytes above 127 valid arguments to std::tolower.
bool StartsWithFolded(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

// Why a word is no public key, in the window's words.
NoteId WhyNoKey(std::string_view word, const std::string& why)
{
    // A pasted secret key or plugin identity gets its own note; only words starting with age1 go
    // on to the parser's reasons.
    if (StartsWithFolded(word, "AGE-SECRET-KEY-") || StartsWithFolded(word, "AGE-PLUGIN-")) return PeopleSecretKey;
    if (!StartsWithFolded(word, "age1")) return PeopleNoKey;
    // The parser's English reason must match one of these exactly; any other reason falls back to
    // PeopleNoKey.
    static const std::pair<std::string_view, NoteId> reasons[] = {
        {"a character that no key holds", KeyWhyCharacter},
        {"upper and lower case mixed", KeyWhyMixedCase},
        {"not a key's form (its checksum is missing)", KeyWhyNoChecksum},
        {"a character outside the keys' alphabet", KeyWhyAlphabet},
        {"its checksum does not hold (a character mistyped or missing)", KeyWhyChecksum},
        {"its data does not end on a whole byte", KeyWhyNotWhole},
        {"a public key that is not 32 bytes", KeyWhyLength},
        {"a public key no secret key matches (a point of small order)", KeyWhySmallOrder},
    };
    for (const auto& [english, note] : reasons)
        if (why == english) return note;
    return PeopleNoKey;
}

}  // namespace

People ReadPeople(std::string_view text)
{
    People people;
    std::size_t number = 0;
    // The number == 0 test lets an empty text make one empty pass, while a text ending in a
    // newline ends without an extra empty line.
    while (!text.empty() || number == 0) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        // For "Ann Lee age1…" the name is "Ann Lee"; a line of one word has no name.
        const std::size_t space = line.find_last_of(kBlank);
        const std::string_view word = space == std::string_view::npos ? line : line.substr(space + 1);
        const std::string_view name = space == std::string_view::npos ? std::string_view{} : Trimmed(line.substr(0, space));
        std::string why, pluginWhy;
        if (const std::optional<age::Recipient> key = age::ParseRecipient(word, why)) {
            // A key listed twice is kept once and adds no second shown name.
            if (std::find(people.keys.begin(), people.keys.end(), *key) != people.keys.end()) continue;
            people.keys.push_back(*key);
        } else if (const std::optional<std::string> plugin = age::PluginOfRecipient(word, pluginWhy)) {
            std::vector<std::string>& theirs = people.plugins[*plugin];
            if (std::find(theirs.begin(), theirs.end(), word) != theirs.end()) continue;
            theirs.emplace_back(word);
        } else {
            // Lines are counted from 1, blank and comment lines included, so 0 means no line was
            // refused.
            people.badLine = number;
            people.why = WhyNoKey(word, why);
            return people;
        }
        // Every key is longer than its shortened form.
        people.shown.push_back(!name.empty() ? std::string(name)
                                             : std::string(word.substr(0, 8)) + "\xE2\x80\xA6" +
                                                   std::string(word.substr(word.size() - 4)));
    }
    return people;
}

std::string PeopleShown(const People& people)
{
    std::string all;
    // Names are joined with ", "; no names give the empty string.
    for (const std::string& person : people.shown) all += (all.empty() ? "" : ", ") + person;
    return all;
}

}  // namespace zanfo::jobs
