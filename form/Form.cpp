/*
 * Keeps the main window's file rules apart from any toolkit. A Form holds two dialog settings and
 * the chosen format, and it answers New File, Open File, the first argument and a drop by filling
 * the view's file boxes and focusing Codify or Decodify. Free functions propose output names, read
 * and keep the format and the last key file in the language store, pick this system's folders, and
 * word a guessed time.
 */
#include "Form.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>

#include "Maker.h"
#include "files/Input.h"
#include "files/Platform.h"
#include "lang/MessageTexts.h"

namespace zanfo::form {
namespace {

#ifdef _WIN32
// On Windows a drive's colon also ends a folder, so NameOf("C:a.txt") gives "a.txt".
constexpr const char* kSeparators = "\\/:";
#else
constexpr const char* kSeparators = "/";
#endif

const std::string kFormatValueName = "Format";
const std::string kKeyFileValueName = "KeyFile";

}  // namespace

jobs::Format StoredFormat(LanguageStore& store) { return StoredFormatChoice(store).value_or(jobs::Format::Classic); }

std::optional<jobs::Format> StoredFormatChoice(LanguageStore& store)
{
    // A failed read, or any value other than "age" and "classic", counts as no choice.
    try {
        const std::string stored = store.Read(LanguageKeyPath, kFormatValueName);
        if (stored == "age") return jobs::Format::Age;
        if (stored == "classic") return jobs::Format::Classic;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

void StoreFormat(LanguageStore& store, jobs::Format format)
{
    // Unlike the key file, a failed write here propagates to the caller.
    store.Write(LanguageKeyPath, kFormatValueName, format == jobs::Format::Age ? "age" : "classic");
}

OpenDialog KeyFileDialog(LanguageStore& store, const std::string& title)
{
    OpenDialog dialog{title, "*.*|*.*", "*.*", "", ""};
    std::string last;
    try {
        last = store.Read(LanguageKeyPath, kKeyFileValueName);
    } catch (const std::exception&) {
    }
#ifdef _WIN32
    // The stored path is split after its last separator, so "/k/me.key" gives the folder "/k/" and
    // the preset name "me.key". A bare name, an empty value or a failed read falls back to the
    // system's folder for New File.
    const std::size_t slash = last.find_last_of("\\/");
#else
    const std::size_t slash = last.rfind('/');
#endif
    if (slash != std::string::npos) {
        dialog.InitialDir = last.substr(0, slash + 1);
        dialog.FileName = last.substr(slash + 1);
    } else {
        dialog.InitialDir = SystemPlaces().newFileFolder;
    }
    return dialog;
}

void StoreKeyFile(LanguageStore& store, const std::string& path)
{
    // Failures are swallowed: all that is lost is the next dialog's starting point.
    try {
        store.Write(LanguageKeyPath, kKeyFileValueName, path);
    } catch (const std::exception&) {
    }
}

Places SystemPlaces()
{
#ifdef _WIN32
    return {"C:\\" + MakerDomain + "\\Zanfo\\OutPut\\", "c:\\"};
#else
    // An unset or empty HOME means "/". The empty prefix then avoids a doubled slash, giving
    // "/<domain>/Zanfo/OutPut/".
    const char* home = std::getenv("HOME");
    const std::string folder = home && *home ? home : "/";
    return {(folder == "/" ? "" : folder) + "/" + MakerDomain + "/Zanfo/OutPut/", folder};
#endif
}

Form::Form(FormView& view, Places places) : view_(view), places_(std::move(places))
{
    OpenDialog1 = {"Select File", "*.*|*.*", "*.*", places_.newFileFolder, ""};
    // Open File's dialog opens in the folder of the proposals, written without
    // its closing separator (on Windows with a lower-case drive letter).
    std::string proposals = places_.defaultOutputFolder;
    // A lone "/" keeps its separator. "C:\x\Zanfo\OutPut\" becomes "c:\x\Zanfo\OutPut".
    if (proposals.size() > 1 && std::string_view(kSeparators).find(proposals.back()) != std::string_view::npos)
        proposals.pop_back();
#ifdef _WIN32
    if (proposals.size() > 1 && proposals[1] == ':') proposals[0] = char(std::tolower(static_cast<unsigned char>(proposals[0])));
#endif
    OpenDialog2 = {"Open File", "Zanfo|*.xxx;*.age", "*.xxx", proposals, ""};
}

void Form::NewFile()
{
    const std::optional<std::string> picked = view_.RunDialog(OpenDialog1);
    if (!picked || IsBlankPick(*picked)) return;
    // The next dialog opens with a blank name preset. If Enter accepts it, the dialog hands back a
    // folder and IsBlankPick drops that pick.
    OpenDialog1.FileName = std::string(1, ' ');
    TakePlainFile(*picked);
}

void Form::OpenFile()
{
    const std::optional<std::string> picked = view_.RunDialog(OpenDialog2);
    if (!picked || IsBlankPick(*picked)) return;
    OpenDialog2.FileName = std::string(1, ' ');
    TakeProtectedFile(*picked);
}

void Form::FirstArgument(const std::vector<std::string>& arguments)
{
    // Element 0 is the program's own name. A missing or non-existent file is ignored without a
    // message.
    if (arguments.size() < 2 || !IsExistingFile(arguments[1])) return;
    // A protected file (by its name) is put ready for Decodify; any other
    // (Open with Zanfo on a document) for Codify, as New File would.
    if (jobs::EndsAsProtected(arguments[1]))
        view_.SetFileBoxes(arguments[1], ProposePlainName(arguments[1]));
    else
        TakePlainFile(arguments[1]);
}

bool Form::Droppable(const std::vector<std::string>& paths)
{
    return !paths.empty() && std::all_of(paths.begin(), paths.end(), IsExistingFile);
}

void Form::Drop(const std::vector<std::string>& paths)
{
    if (!Droppable(paths)) return;
    // One file at a time, and the user is told so.
    if (paths.size() > 1) return view_.ShowInformation(NoteTexts[NoteOneFileAtATime]);
    if (jobs::EndsAsProtected(paths.front()))
        TakeProtectedFile(paths.front());
    else
        TakePlainFile(paths.front());
}

bool Form::SetCaption(LanguageItem item, const std::string& text)
{
    if (item == LanguageItem::OpenDialog1) OpenDialog1.Title = text;
    else if (item == LanguageItem::OpenDialog2) OpenDialog2.Title = text;
    else return false;
    return true;
}

void Form::TakePlainFile(const std::string& path)
{
    // Nothing else on this system would ever make the folder of proposals.
    MakeFolders(places_.defaultOutputFolder);
    // MakeFolders runs first, so the folder in the proposed name exists by the time Codify writes
    // there.
    view_.SetFileBoxes(path, ProposeProtectedName(places_.defaultOutputFolder, path, format));
    view_.Focus(Button::Codify);
}

void Form::TakeProtectedFile(const std::string& path)
{
    view_.SetFileBoxes(path, ProposePlainName(path));
    view_.Focus(Button::Decodify);
}

std::string NameOf(const std::string& path)
{
    const std::size_t cut = path.find_last_of(kSeparators);
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ProposeProtectedName(const std::string& folder, const std::string& plainPath, jobs::Format format)
{
    return folder + NameOf(plainPath) + jobs::ExtensionOf(format);
}

std::string ProposePlainName(const std::string& protectedPath)
{
    // Four characters, each of one or more UTF-8 bytes.
    std::size_t end = protectedPath.size();
    // Each step moves back over one lead byte and any 10xxxxxx continuation bytes before it. For
    // "a.xxx", end goes 5→1 and gives "a". With 4 characters or fewer, the result is empty.
    for (int characters = 0; characters < 4; ++characters) {
        if (end == 0) return {};
        do --end;
        while (end > 0 && (static_cast<unsigned char>(protectedPath[end]) & 0xC0) == 0x80);
    }
    return protectedPath.substr(0, end);
}

bool IsBlankPick(const std::string& path)
{
    const std::string name = NameOf(path);
    // An empty name, as from a path ending in a separator, also counts as blank, because all_of
    // holds on an empty range.
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isspace(c); });
}

namespace {

template <typename Notes>
std::string TimeText(const GuessTime& time, const Notes& notes)
{
    // A count of 1 uses the singular note. Otherwise the plural note's %1 takes the number, and
    // Instant and Centuries carry no number at all.
    const auto plural = [&](NoteId one, NoteId many) {
        if (time.count == 1) return std::string(notes[one]);
        std::string text = notes[many];
        if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, std::to_string(time.count));
        return text;
    };
    switch (time.unit) {
    case GuessTime::Instant: return notes[TimeInstant];
    case GuessTime::Seconds: return plural(TimeSecond, TimeSeconds);
    case GuessTime::Minutes: return plural(TimeMinute, TimeMinutes);
    case GuessTime::Hours: return plural(TimeHour, TimeHours);
    case GuessTime::Days: return plural(TimeDay, TimeDays);
    case GuessTime::Years: return plural(TimeYear, TimeYears);
    case GuessTime::Centuries: return notes[TimeCenturies];
    }
    return {};
}

}  // namespace

// Both overloads share TimeText, the first using the current language's notes and the second those
// of `language`.
std::string GuessTimeText(const GuessTime& time) { return TimeText(time, NoteTexts); }

std::string GuessTimeText(const GuessTime& time, Language language)
{
    return TimeText(time, TextsOf(language).notes);
}

}  // namespace zanfo::form
