#include "Password.h"

#include <cctype>

#include "Texts.h"
#include "terminal/BlockLines.h"

#include "format/Windows1252.h"
#include "terminal/Terminal.h"

namespace zanfo::cli {
namespace {

// Said when a line to protect with reads two ways.
constexpr const char* kAmbiguous = "the password line reads one way as UTF-8 and another as the code page's text; "
                                   "say which with --password-encoding utf-8 or ansi (or save the file with a byte "
                                   "order mark)";

const CodePage* passwordPage = nullptr;
LineEncoding lineEncoding = LineEncoding::AsItReads;

std::size_t Characters(std::string_view utf8)
{
    std::size_t count = 0;
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// Whether the bytes are UTF-8 as the standard has it (no overlong forms, no
// surrogates, nothing past U+10FFFF).
bool ValidUtf8(std::string_view bytes)
{
    for (std::size_t i = 0; i < bytes.size();) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        const std::size_t length = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3
                                 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
        if (length == 0 || i + length > bytes.size()) return false;
        char32_t c = length == 1 ? b : b & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = c << 6 | (next & 0x3F);
        }
        if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

const CodePage& Page() { return passwordPage ? *passwordPage : CodePage::Windows1252(); }

// The line as bytes of the code page in force, as a Windows editor saves
// "ANSI" text.
bool FromCodePage(std::string_view view, TypedPassword& password, PasswordError& error)
{
    if (view.size() > MaxPasswordLength) {
        error = PasswordError::TooLong;
        return false;
    }
    bool carried = true;
    for (const char c : view) {
        const char32_t character = Page().Decode(static_cast<unsigned char>(c));
        carried = carried && character != 0xFFFD;
        PushUtf8(password.text, character);  // code page characters all lie below U+10000
        password.bytes.Push(c);
    }
    password.inCodePage = carried;
    return true;
}

bool FromUtf8(std::string_view view, TypedPassword& password, PasswordError& error)
{
    if (Characters(view) > MaxPasswordLength) {
        error = PasswordError::TooLong;
        return false;
    }
    for (const char c : view) password.text.Push(c);
    password.inCodePage = Utf8ToPassword(view, Page(), password.bytes);
    return true;
}

// Whether UTF-8 `view` is also text in the code page, other text: beyond
// ASCII, and every byte one of the page's characters.
bool AlsoCodePageText(std::string_view view)
{
    bool beyondAscii = false;
    for (const char c : view) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x80) continue;
        beyondAscii = true;
        if (Page().Decode(b) == 0xFFFD) return false;
    }
    return beyondAscii;
}

// `marked`: a byte order mark said the line is UTF-8. Otherwise the encoding
// in force decides, and as it reads: UTF-8 where the line is valid UTF-8, the
// code page's bytes where not; a line that is both is read both ways.
bool ToPassword(std::string_view view, TypedPassword& password, PasswordError& error, bool marked)
{
    if (!marked && lineEncoding == LineEncoding::CodePage) return FromCodePage(view, password, error);
    if (!ValidUtf8(view)) {
        if (marked || lineEncoding == LineEncoding::Utf8) {
            error = PasswordError::NotUtf8;
            return false;
        }
        return FromCodePage(view, password, error);
    }
    if (!FromUtf8(view, password, error)) return false;
    if (!marked && lineEncoding == LineEncoding::AsItReads && AlsoCodePageText(view)) {
        auto other = std::make_unique<TypedPassword>();
        if (FromCodePage(view, *other, error)) password.otherReading = std::move(other);
        error = PasswordError::None;
    }
    return true;
}

// `first`: the first line of a file or stream, where a Windows editor puts a
// byte order mark.
bool LineToPassword(LineEnd end, const Line& line, TypedPassword& password, PasswordError& error, bool first = false)
{
    std::string_view view = line.View();
    const bool marked = first && view.starts_with("\xEF\xBB\xBF");
    if (marked) view.remove_prefix(3);
    switch (end) {
    case LineEnd::Line: return ToPassword(view, password, error, marked);
    case LineEnd::End: error = PasswordError::Empty; return false;
    case LineEnd::Interrupted: error = PasswordError::Interrupted; return false;
    case LineEnd::TooLong: error = PasswordError::TooLong; return false;
    case LineEnd::Unreadable: error = PasswordError::Unreadable; return false;
    case LineEnd::HoldsNul: error = PasswordError::HoldsNul; return false;
    }
    return false;
}

}  // namespace

void UsePasswordCodePage(const CodePage& page) { passwordPage = &page; }
void UsePasswordEncoding(LineEncoding encoding) { lineEncoding = encoding; }

std::string Prompt() { return T("Type the Password") + ": "; }

bool AskOnTerminal(bool confirm, TypedPassword& password, PasswordError& error)
{
    error = PasswordError::None;
    const std::unique_ptr<Terminal> terminal = Terminal::Open();
    if (!terminal) {
        error = PasswordError::NoTerminal;
        return false;
    }
    // Two different lines are a slip of the fingers: ask again, three times in all.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Line first, second;
        LineEnd end = terminal->Ask(Prompt().c_str(), first, false);
        if (end == LineEnd::Unreadable && attempt == 0 && first.Empty()) {
            error = PasswordError::NoTerminal;  // echo would not go off
            return false;
        }
        if (end == LineEnd::Line && confirm) end = terminal->Ask((T("Type the Password again") + ": ").c_str(), second, false);
        if (end == LineEnd::Line && confirm && first.View() != second.View()) {
            error = PasswordError::Mismatch;
            if (attempt < 2) terminal->Say((T("The two differ; once more.") + "\n").c_str());
            continue;
        }
        return LineToPassword(end, first, password, error);
    }
    return false;
}

char AskOnTerminal(const std::string& question)
{
    const std::unique_ptr<Terminal> terminal = Terminal::Open();
    if (!terminal) return 0;
    Line answer;
    if (terminal->Ask(question.c_str(), answer, true) != LineEnd::Line || answer.Empty()) return 0;
    // The English letters in every language, and "s" (sí, sim), "t" (todos)
    // and "p" (parar) where the question offers them.
    const char first = char(std::tolower(static_cast<unsigned char>(answer.View()[0])));
    const bool english = CurrentLanguage() == Language::English;
    if (first == 'y' || (!english && first == 's')) return 'y';
    if (first == 'a' || (!english && first == 't')) return 'a';
    if (first == 'q' || (!english && first == 'p')) return 'q';
    return first == 'n' ? first : 0;
}

bool ReadFirstLine(LineSource& source, TypedPassword& password, PasswordError& error)
{
    error = PasswordError::None;
    Line line;
    const LineEnd end = source.ReadLine(line);
    return LineToPassword(end, line, password, error, true);
}

bool ReadEachLine(bool anyCharacter, const std::function<void(std::string_view, PasswordError)>& take)
{
    // On a terminal: the terminal itself, with echo off and a prompt for each;
    // otherwise all of standard input, read in blocks.
    const std::unique_ptr<Terminal> terminal = IsTerminal(Stream::Input) ? Terminal::Open() : nullptr;
    const std::unique_ptr<LineSource> input = terminal ? nullptr : StandardInputInBlocks();
    for (bool first = !terminal;; first = false) {
        Line line;
        const LineEnd end = terminal ? terminal->Ask(Prompt().c_str(), line, false) : input->ReadLine(line);
        if (end == LineEnd::End) return true;
        if (end == LineEnd::Interrupted) return false;
        TypedPassword password;
        PasswordError error = PasswordError::None;
        if (LineToPassword(end, line, password, error, first) && !password.inCodePage && !anyCharacter)
            error = PasswordError::NotWindows1252;
        // Said as soon as it is known: a line too long is refused before the
        // rest of it, however long, is read past.
        take(password.inCodePage ? password.bytes.View() : password.text.View(), error);
        if (end == LineEnd::TooLong) {
            Line rest;
            LineEnd more;
            while ((more = terminal ? terminal->Ask("", rest, false) : input->ReadLine(rest)) == LineEnd::TooLong) {
            }
            if (more == LineEnd::Interrupted) return false;
        }
        if (end == LineEnd::Unreadable) return true;
    }
}

std::string Describe(PasswordError error)
{
    switch (error) {
    case PasswordError::None: return {};
    case PasswordError::NoTerminal:
        return T("no terminal to ask the password on; pipe it in with --password-stdin");
    case PasswordError::Interrupted: return T("interrupted");
    case PasswordError::Mismatch: return T("the two passwords differed three times; nothing was done");
    case PasswordError::Empty: return T("no password line to read (an empty line is the empty password)");
    case PasswordError::Unreadable: return T("the password could not be read");
    case PasswordError::NotWindows1252:
        return T(passwordPage && passwordPage->Number() != 1252
                     ? "the password holds a character that Zanfo passwords cannot carry "
                       "(only letters and signs of the code page are allowed)"
                     : "the password holds a character that Zanfo passwords cannot carry "
                       "(only Windows-1252 letters and signs are allowed)");
    case PasswordError::TooLong: return T("the password is longer than 255 characters, which Zanfo does not take");
    case PasswordError::HoldsNul: return T("the password holds a NUL byte, which no one can type in the window");
    case PasswordError::NotUtf8: return T("the password line is not UTF-8 (or UTF-16) text");
    case PasswordError::Ambiguous:
        return T(kAmbiguous);
    }
    return {};
}

}  // namespace zanfo::cli
