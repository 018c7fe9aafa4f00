// The password box's rules, as both windows draw them.
#include "form/PasswordRules.h"

#include <gtest/gtest.h>

#include "form/Passphrase.h"
#include "lang/MessageTexts.h"

#include <algorithm>
#include <regex>
#include <set>

using namespace zanfo;
using jobs::Format;

// Each row sets one state of the box and the verdict form::Judge must give for it; the fields up
// to anyWithoutChoice are the box's input, the rest what it shows.
TEST(PasswordRules, WhatTheLineMayHoldAndWhenOkMayBePressed)
{
    struct Case {
        const char* what;
        std::u16string line;
        // An empty optional means the box has no second line at all; an empty string means the
        // second line is there but untyped, which keeps OK off without calling it a mismatch.
        std::optional<std::u16string> again;
        // When the box offers a format and none is chosen, the verdict must ask for one and keep
        // OK off, even for a line either format could carry.
        bool offered;
        std::optional<Format> chosen;
        // Set only for the row that opens a modern file: with no format offered, 日 is then
        // accepted and priced as modern, while the same line for a classic file is refused.
        bool anyWithoutChoice;
        // What the box shows.
        bool ok;
        // The refused character is one code point: for a surrogate pair it is the joined U+1F600,
        // and for a lone high half it is the unit 0xD83D itself.
        std::optional<char32_t> refused;
        bool mismatch;
        // Rows with no format chosen, or a classic file, expect the classic price; rows choosing
        // Age, or opening a modern file, expect the modern one.
        GuessCost cost;
    } cases[] = {
        {"classic, its characters", u"Seña", {}, true, Format::Classic, false, true, {}, false, GuessCost::Classic},
        {"classic, a character it lacks", u"a日b", {}, true, Format::Classic, false, false, U'日', false, GuessCost::Classic},
        {"classic, beyond the plane (a pair)", u"a\U0001F600", {}, true, Format::Classic, false, false, U'\U0001F600',
         false, GuessCost::Classic},
        {"classic, half a pair", std::u16string(u"a") + char16_t(0xD83D), {}, true, Format::Classic, false, false,
         char32_t(0xD83D), false, GuessCost::Classic},
        {"modern, anything", u"a日b", {}, true, Format::Age, false, true, {}, false, GuessCost::Modern},
        {"no choice yet: OK waits", u"Lluvia-7-Marzo", {}, true, {}, false, false, {}, false, GuessCost::Classic},
        {"no choice yet, a character only one format takes", u"日", {}, true, {}, false, false, {}, false,
         GuessCost::Classic},
        {"the second line agrees", u"pw", u"pw", true, Format::Age, false, true, {}, false, GuessCost::Modern},
        {"the second line differs", u"pw", u"pv", true, Format::Age, false, false, {}, true, GuessCost::Modern},
        {"the second line still empty", u"pw", u"", true, Format::Age, false, false, {}, false, GuessCost::Modern},
        {"opening a modern file", u"日", {}, false, {}, true, true, {}, false, GuessCost::Modern},
        {"opening a classic file", u"日", {}, false, {}, false, false, U'日', false, GuessCost::Classic},
    };
    for (const Case& c : cases) {
        form::PasswordLines lines;
        lines.line = c.line;
        if (c.again) lines.again = *c.again;
        lines.formatOffered = c.offered;
        lines.chosen = c.chosen;
        lines.anyCharacter = c.anyWithoutChoice;
        // Every classic row is measured against Windows-1252 alone, so "carried" means carried by
        // that page.
        const form::PasswordVerdict v = form::Judge(lines, CodePage::Windows1252());
        EXPECT_EQ(v.okEnabled, c.ok) << c.what;
        EXPECT_EQ(v.refused, c.refused) << c.what;
        EXPECT_EQ(v.mismatch, c.mismatch) << c.what;
        EXPECT_EQ(v.cost, c.cost) << c.what;
        // A line is rated exactly when no character was refused: a line the format cannot carry
        // gets no strength at all.
        EXPECT_EQ(v.rated, !c.refused) << c.what;
        // needsFormat follows from the input alone: a choice offered and none made.
        EXPECT_EQ(v.needsFormat, c.offered && !c.chosen) << c.what;
    }
}

// The meter: nothing for a line its format cannot carry, the empty verdict
// for no line, and where the box offers the choice, why a format prices it so.
TEST(PasswordRules, TheMeterSaysWhyTheFormatsRateDifferently)
{
    // 3600 × 24 × 400 = 34,560,000 seconds, 400 days, which the meter words as "1 year".
    Strength strong{};
    strong.level = StrengthLevel::Strong;
    strong.secondsToGuess = 3600 * 24 * 400;
    const auto judged = [](std::u16string_view line, std::optional<Format> chosen) {
        form::PasswordLines lines;
        lines.line = line;
        lines.formatOffered = true;
        lines.chosen = chosen;
        return form::Judge(lines, CodePage::Windows1252());
    };
    // Under Classic the 日 is refused, so the meter stays empty, with nothing filled and no
    // verdict, even though the strength given is Strong.
    const form::Meter carried = form::MeterFor(strong, false, judged(u"a日", Format::Classic), true);
    EXPECT_EQ(carried.filled, 0);
    EXPECT_EQ(carried.verdict, "");
    EXPECT_EQ(form::MeterFor(strong, true, judged(u"", Format::Age), true).verdict, NoteTexts[VerdictEmpty]);
    const form::Meter modern = form::MeterFor(strong, false, judged(u"x", Format::Age), true);
    // The filled count is the level plus one, so Strong fills one segment more than its enum
    // value.
    EXPECT_EQ(modern.filled, int(StrengthLevel::Strong) + 1);
    EXPECT_EQ(modern.verdict, NoteTexts[VerdictStrong]);
    // With a format chosen, the time text is followed by that format's reason for its price; with
    // none chosen, only the time text is given.
    EXPECT_EQ(modern.time, "One graphics card would guess it in 1 year. " + NoteTexts[GuessWhyModern]);
    EXPECT_EQ(form::MeterFor(strong, false, judged(u"x", Format::Classic), true).time,
              "One graphics card would guess it in 1 year. " + NoteTexts[GuessWhyClassic]);
    EXPECT_EQ(form::MeterFor(strong, false, judged(u"x", std::nullopt), true).time,
              "One graphics card would guess it in 1 year.")
        << "no format chosen yet: no word of one";
}

// A suggested passphrase: words of four to eight plain letters, dashed, drawn
// from thousands (each worth twelve bits or more), as many as make it strong
// at the format's price, four at the fewest; never the same twice.
TEST(Passphrase, WordsEnoughToBeStrongAtTheFormatsPrice)
{
    // With 4096 words or more, each word drawn carries at least 12 bits, since 2^12 = 4096.
    ASSERT_GE(form::PassphraseWords(), 4096u);
    for (const GuessCost cost : {GuessCost::Classic, GuessCost::Modern}) {
        std::set<std::string> seen;
        for (int i = 0; i < 20; ++i) {
            PasswordText suggested;
            form::SuggestPassphrase(cost, suggested);
            const std::string phrase(suggested.View());
            // One word, then three to nine more, so a phrase holds four to ten words, each of four
            // to eight lowercase letters.
            EXPECT_TRUE(std::regex_match(phrase, std::regex("[a-z]{4,8}(-[a-z]{4,8}){3,9}"))) << phrase;
            // The phrase is rated at the same price it was made for, so a classic phrase must be
            // strong at the classic price.
            EXPECT_GE(EstimateStrength(phrase, cost).level, StrengthLevel::Strong) << phrase;
            // All twenty phrases of one price must differ; insert reports false on a repeat.
            EXPECT_TRUE(seen.insert(phrase).second) << phrase;
        }
    }
    // A source that always gives the same bytes draws the same word each time.
    PasswordText fixed;
    // The third argument takes the place of the random source; filling every byte with 7 makes
    // each word draw the same.
    form::SuggestPassphrase(GuessCost::Modern, fixed, [](std::uint8_t* into, std::size_t count) {
        std::fill(into, into + count, 7);
    });
    const std::string same(fixed.View());
    const std::string first = same.substr(0, same.find('-'));
    // With a first word of four letters the prefix checked is 3 × 5 = 15 characters,
    // "word-word-word-", so the first three words must match.
    EXPECT_EQ(same.substr(0, 3 * (first.size() + 1)), first + "-" + first + "-" + first + "-") << same;
}
