#include "PasswordRules.h"

#include "Form.h"
#include "lang/MessageTexts.h"

namespace zanfo::form {
namespace {

// The first character of `line` the code page lacks (a lone half of a
// surrogate pair counts as one), or nothing.
std::optional<char32_t> FirstRefused(std::u16string_view line, const CodePage& page)
{
    for (std::size_t i = 0; i < line.size(); ++i) {
        char32_t c = line[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < line.size() && line[i + 1] >= 0xDC00 && line[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (line[i + 1] - 0xDC00);
            ++i;
        }
        if (!ClassicCanHold(c, page)) return c;
    }
    return std::nullopt;
}

}  // namespace

bool ClassicCanHold(char32_t c, const CodePage& page)
{
    return !(c >= 0xD800 && c <= 0xDFFF) && page.Encode(c).has_value();
}

PasswordVerdict Judge(const PasswordLines& lines, const CodePage& page)
{
    PasswordVerdict verdict;
    verdict.needsFormat = lines.formatOffered && !lines.chosen;
    // With the choice still to make, the line takes anything: the classic
    // format, once chosen, names what it cannot carry.
    verdict.anyCharacter = lines.formatOffered ? lines.chosen != jobs::Format::Classic : lines.anyCharacter;
    if (!verdict.anyCharacter) verdict.refused = FirstRefused(lines.line, page);
    verdict.mismatch = lines.again && !lines.again->empty() && *lines.again != lines.line;
    const bool agree = !lines.again || *lines.again == lines.line;
    verdict.okEnabled = !verdict.needsFormat && !verdict.refused && agree;
    // The meter prices a guess as the chosen format makes it cost; a line the
    // classic format cannot carry is no password of that format at all.
    const bool modern = lines.formatOffered ? lines.chosen == jobs::Format::Age : lines.anyCharacter;
    verdict.cost = modern ? GuessCost::Modern : GuessCost::Classic;
    verdict.rated = !verdict.refused;
    return verdict;
}

Meter MeterFor(const Strength& strength, bool empty, const PasswordVerdict& judged, bool formatOffered)
{
    Meter meter;
    if (!judged.rated) return meter;  // a line its format cannot carry has no strength in it
    if (empty) {
        meter.verdict = NoteTexts[VerdictEmpty];
        return meter;
    }
    meter.level = static_cast<int>(strength.level);
    meter.filled = meter.level + 1;  // a sliver for any password
    meter.verdict = NoteTexts[VerdictVeryWeak + meter.level];
    meter.time = NoteTexts[TimeToGuess];
    if (const auto at = meter.time.find("%1"); at != std::string::npos)
        meter.time.replace(at, 2, GuessTimeText(RoundedTime(strength.secondsToGuess)));
    if (formatOffered && !judged.needsFormat)
        meter.time += ' ' + NoteTexts[judged.cost == GuessCost::Modern ? GuessWhyModern : GuessWhyClassic];
    return meter;
}

}  // namespace zanfo::form
