#pragma once
// Wildcards in file names, for Windows: cmd.exe hands "*.xxx" over as it
// stands, and each program expands it (as the C runtime's expansion does).
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zanfo::cli {

// Whether `name` matches `pattern`: '*' any run of characters, '?' any one;
// letters of either case alike, as Windows file systems take them.
bool MatchesPattern(const std::string& name, const std::string& pattern);

// One entry of a folder, as a lister gives it.
struct FolderEntry {
    std::string name;
    bool isFile;
};
// The entries of a folder ("" the current one, else ending in a separator).
using FolderLister = std::function<std::vector<FolderEntry>(const std::string& folder)>;

// `names` with each one whose last part holds '*' or '?' replaced by the
// files (not folders) it matches, sorted, each with the folder as typed. A
// pattern that matches nothing is put into `unmatched`, and nothing returned.
std::optional<std::vector<std::string>> ExpandWildcards(const std::vector<std::string>& names,
                                                        const FolderLister& list, std::string& unmatched);

// This system's folders (Windows only).
std::vector<FolderEntry> ListFolder(const std::string& folder);

}  // namespace zanfo::cli
