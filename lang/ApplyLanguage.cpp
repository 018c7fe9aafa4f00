/*
 * Keeps the current language's message and note texts in two global tables, and puts a language
 * into effect on a window. The tables start from LanguageTable's first row, English. ApplyLanguage
 * sets captions and box layout through LanguageTarget, replaces both tables, then tells the
 * target. ResetMessageTexts brings back the start state.
 */
#include "ApplyLanguage.h"

#include <cstring>
#include <optional>

#include "jobs/ErrorNote.h"

#include "MessageTexts.h"

namespace zanfo {

namespace {

// Copies each UTF-8 text of a row into an owned string; N comes from the row's array, so the
// result always matches its size.
template <std::size_t N>
std::array<std::string, N> Texts(const std::array<const char*, N>& utf8)
{
    std::array<std::string, N> texts;
    for (std::size_t i = 0; i < N; ++i) texts[i] = utf8[i];
    return texts;
}

}  // namespace

std::array<std::string, MessageCount> MessageTexts = Texts(LanguageTable[0].messages);
std::array<std::string, NoteCount> NoteTexts = Texts(LanguageTable[0].notes);

std::string SystemErrorText(int error)
{
    const std::optional<NoteId> note = ErrorNote(error);
    // Zanfo's own note is used when ErrorNote knows the error and the note is not empty; otherwise
    // std::strerror gives the system's words.
    return note && !NoteTexts[*note].empty() ? NoteTexts[*note] : std::strerror(error);
}

void ResetMessageTexts()
{
    MessageTexts = Texts(LanguageTable[0].messages);
    NoteTexts = Texts(LanguageTable[0].notes);
}

void ApplyLanguage(Language language, LanguageTarget& target)
{
    const LanguageTexts& t = TextsOf(language);
    const auto text = [](const char* utf8) { return std::string(utf8); };
    using I = LanguageItem;
    target.SetCaption(I::OpenDialog1, text(t.openDialog1Title));
    target.SetCaption(I::OpenDialog2, text(t.openDialog2Title));
    target.SetCaption(I::TabSheet1, text(t.fileTab));
    target.SetCaption(I::TabSheet2, text(t.languagesTab));
    target.SetCaption(I::TabSheet3, text(t.aboutTab));
    target.SetCaption(I::B_NovoArquivo, text(t.newFile));
    target.SetCaption(I::B_AbrirArquivo, text(t.openFile));
    target.SetCaption(I::B_C, text(t.codifyFile));
    target.SetCaption(I::B_D, text(t.decodifyFile));
    target.SetCaption(I::Label1, text(t.inputLabel));
    // Both boxes get the same left edge and width, and each row's pair adds to 670: 65 + 605 in
    // English, 110 + 560 in Spanish and Portuguese.
    target.SetLeft(I::InFileBox, t.boxLeft);
    target.SetWidth(I::InFileBox, t.boxWidth);
    target.SetCaption(I::Label2, text(t.outputLabel));
    target.SetLeft(I::OutFileBox, t.boxLeft);
    target.SetWidth(I::OutFileBox, t.boxWidth);
    // The tables are replaced before LanguageApplied, so the target already sees the new texts
    // when it is told.
    MessageTexts = Texts(t.messages);
    NoteTexts = Texts(t.notes);
    target.LanguageApplied(language);
}

}  // namespace zanfo
