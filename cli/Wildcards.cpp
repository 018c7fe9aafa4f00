/*
 * Expands file names whose last part holds '*' or '?' into the sorted files that match them.
 * ExpandWildcards splits each name at its last '\', '/' or ':', asks the given lister for that
 * folder's entries, keeps the files that MatchesPattern accepts, and sorts each pattern's matches
 * with ASCII case ignored. ListFolder supplies entries on Windows and none elsewhere, so there any
 * wildcard name comes back unmatched.
 */
#include "Wildcards.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#endif

namespace zanfo::cli {
namespace {

// Only ASCII A to Z fold; other bytes, UTF-8 included, must be equal.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool LessFolded(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Folded(x) < Folded(y); });
}

}  // namespace

bool MatchesPattern(const std::string& name, const std::string& pattern)
{
    // The usual two-pointer match: on a mismatch after a '*', let the star take one more character.
    std::size_t n = 0, p = 0, star = std::string::npos, resume = 0;
    // Example, "a*c" against "abbc": 'a' matches, the star is noted with resume 1, 'b' fails
    // against 'c' twice and the star takes both, then 'c' matches and the pattern is used up.
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Folded(pattern[p]) == Folded(name[n]))) {
            // '?' is one character: a UTF-8 sequence whole.
            if (pattern[p] == '?')
                while (n + 1 < name.size() && (static_cast<unsigned char>(name[n + 1]) & 0xC0) == 0x80) ++n;
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            // The star takes a whole UTF-8 character at a time, so resume skips continuation
            // bytes.
            n = ++resume;
            while (n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Trailing stars match nothing, so "abc*" accepts "abc".
    return p == pattern.size();
}

std::optional<std::vector<std::string>> ExpandWildcards(const std::vector<std::string>& names,
                                                        const FolderLister& list, std::string& unmatched)
{
    std::vector<std::string> expanded;
    for (const std::string& name : names) {
        // With ':' as a separator, "C:*.txt" gives the folder "C:" and the pattern "*.txt".
        const std::size_t cut = name.find_last_of("\\/:");
        const std::string folder = cut == std::string::npos ? std::string() : name.substr(0, cut + 1);
        const std::string last = name.substr(folder.size());
        // Wildcards in the folder part are not expanded, and a plain name passes unchecked.
        if (last.find_first_of("*?") == std::string::npos) {
            expanded.push_back(name);
            continue;
        }
        std::vector<std::string> matches;
        for (const FolderEntry& entry : list(folder))
            if (entry.isFile && MatchesPattern(entry.name, last)) matches.push_back(folder + entry.name);
        // One pattern with no match fails the whole expansion, discarding names already expanded.
        if (matches.empty()) {
            unmatched = name;
            return std::nullopt;
        }
        // Sorting is per pattern, so the patterns keep the order they were given in.
        std::sort(matches.begin(), matches.end(), LessFolded);
        expanded.insert(expanded.end(), matches.begin(), matches.end());
    }
    return expanded;
}

#ifdef _WIN32
std::vector<FolderEntry> ListFolder(const std::string& folder)
{
    const auto wide = [](const std::string& utf8) {
        std::wstring w(utf8.size() + 1, L'\0');
        // The count includes the terminating NUL, hence one less; UTF-16 never needs more units
        // than the UTF-8 has bytes.
        w.resize(std::size_t(::MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, w.data(), int(w.size())) - 1));
        return w;
    };
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found;
    // All entries are listed, and MatchesPattern does the filtering, so the system's own wildcard
    // rules play no part; "." and ".." are folders and are dropped.
    const HANDLE search = ::FindFirstFileExW(wide(folder + "*").c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    // A folder that cannot be listed yields no entries, which the caller reports as unmatched.
    if (search == INVALID_HANDLE_VALUE) return entries;
    do {
        const int n = ::WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, nullptr, 0, nullptr, nullptr);
        std::string name(std::size_t(n > 0 ? n - 1 : 0), '\0');
        if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, found.cFileName, -1, name.data(), n, nullptr, nullptr);
        // Links are taken as files here; opening one is the file layer's business, with its rules.
        entries.push_back({name, (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0});
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return entries;
}
#else
std::vector<FolderEntry> ListFolder(const std::string&) { return {}; }
#endif

}  // namespace zanfo::cli
