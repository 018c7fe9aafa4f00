// Wildcards as zanfo-cli.exe expands them, over a folder of the test's own.
#include "cli/Wildcards.h"

#include <gtest/gtest.h>

#include <map>

using namespace zanfo::cli;

// The cases show that matching ignores case, that * may match nothing (legacy-.xxx), that the
// whole name must match so a trailing .bak fails, and that ? takes exactly one character, ñ
// included, while two characters fail.
TEST(Wildcards, PatternsMatchAsWindowsMatchesNames)
{
    struct Case {
        const char *name, *pattern;
        bool matches;
    } cases[] = {
        {"legacy-1.xxx", "legacy-*.xxx", true}, {"LEGACY-2.XXX", "legacy-*.xxx", true},
        {"legacy-.xxx", "legacy-*.xxx", true},  {"legacy-1.xxx.bak", "legacy-*.xxx", false},
        {"a.xxx", "?.xxx", true},                {"ñ.xxx", "?.xxx", true},
        {"ab.xxx", "?.xxx", false},              {"report", "*", true},
        {"aXbXc", "*x*x*", true},                {"abc", "a*b*c*d", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " ~ " << c.pattern;
}

TEST(Wildcards, FilesOnlySortedWithTheFolderAsTyped)
{
    const std::map<std::string, std::vector<FolderEntry>> folders{
        {"", {{"b.xxx", true}, {"A.xxx", true}, {"c.xxx", false}, {"notes.txt", true}}},
        {"C:\\old\\", {{"legacy-2.xxx", true}, {"legacy-1.xxx", true}}},
    };
    std::vector<std::string> asked;
    // The lister records every folder it is asked for and answers from the map, with an empty list
    // for any other folder; the flag is false for c.xxx, the entry the expected result leaves out
    // as a folder.
    const FolderLister list = [&](const std::string& folder) {
        asked.push_back(folder);
        const auto found = folders.find(folder);
        return found == folders.end() ? std::vector<FolderEntry>{} : found->second;
    };
    std::string unmatched;
    const auto names = ExpandWildcards({"*.xxx", "plain.txt", "C:\\old\\legacy-*.xxx"}, list, unmatched);
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, (std::vector<std::string>{"A.xxx", "b.xxx", "plain.txt", "C:\\old\\legacy-1.xxx",
                                                 "C:\\old\\legacy-2.xxx"}))
        << "the folder c.xxx left out, a name without wildcards kept as it is";
    // Only patterns with wildcards reach the lister, with the folder part as typed: the empty
    // string for the current folder and "C:\old\" with its trailing separator; plain.txt never
    // reaches it.
    EXPECT_EQ(asked, (std::vector<std::string>{"", "C:\\old\\"}));

    // a.txt has no wildcards and is kept, but *.age matches no entry of the current folder, so the
    // whole expansion yields nothing and unmatched holds that pattern.
    EXPECT_FALSE(ExpandWildcards({"a.txt", "*.age"}, list, unmatched));
    EXPECT_EQ(unmatched, "*.age") << "a pattern that matches nothing is named";
}
