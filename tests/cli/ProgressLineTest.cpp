// The progress line where the error stream takes no escape codes (a Windows
// console that cannot be told to, a file): a shorter line is cleared with
// spaces, and no escape code is written.
#include "cli/ProgressLine.h"
#include "cli/Texts.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zanfo;
using namespace zanfo::cli;

TEST(ProgressLine, WithoutEscapesAShorterLineIsClearedWithSpaces)
{
    testing::internal::CaptureStderr();
    {
        ProgressLine line("notes.age", 1000, /*show=*/true, /*escapes=*/false);
        line.Deriving(true);   // "notes.age   0%  deriving the key (...)"
        line.Deriving(false);  // "notes.age   0%": shorter
    }
    const std::string out = testing::internal::GetCapturedStderr();
    ASSERT_EQ(std::count(out.begin(), out.end(), '\r'), 2) << out;
    EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
    const std::size_t second = out.find('\r', 1);
    const std::string first = out.substr(1, second - 1), then = out.substr(second + 1);
    EXPECT_NE(first.find("deriving"), std::string::npos) << first;
    EXPECT_EQ(then, "notes.age   0%" + std::string(first.size() - 14, ' ') + "\n") << "as wide as the line before, then the end";

    // With escapes (a terminal), the code clears the rest of the line instead.
    testing::internal::CaptureStderr();
    {
        ProgressLine line("notes.age", 1000, true, true);
        line.Deriving(true);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("\x1b[K"), std::string::npos);
}

// The rate in the language's own numbers: "1,0 MB/s" in Spanish and
// Portuguese, "1.0 MB/s" in English.
TEST(ProgressLine, TheRateTakesTheLanguagesDecimalSeparator)
{
    const std::pair<Language, char> cases[] = {{Language::English, '.'}, {Language::Spanish, ','}, {Language::Portuguese, ','}};
    for (const auto& [language, separator] : cases) {
        UseLanguage(language);
        testing::internal::CaptureStderr();
        {
            ProgressLine line("big", 0, true, true);  // of unknown size: the bytes done are shown
            line.Update(2500000);
        }
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_NE(out.find(std::string("2") + separator + "5 MB"), std::string::npos) << out;
    }
    UseLanguage(Language::English);
}
