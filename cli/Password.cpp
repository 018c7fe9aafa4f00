#include "Password.h"

#include "format/Windows1252.h"
#include "terminal/Terminal.h"

namespace zanfo::cli {
namespace {

const CodePage* passwordPage = nullptr;

std::size_t Characters(std::string_view utf8)
{
    std::size_t count = 0;
    for (const char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

bool ToPassword(const Line& line, PasswordBytes& password, PasswordError& error)
{
    if (Characters(line.View()) > MaxPasswordLength) {
        error = PasswordError::TooLong;
        return false;
    }
    if (!Utf8ToPassword(line.View(), passwordPage ? *passwordPage : CodePage::Windows1252(), password)) {
        error = PasswordError::NotWindows1252;
        return false;
    }
    return true;
}

bool LineToPassword(LineEnd end, const Line& line, PasswordBytes& password, PasswordError& error)
{
    switch (end) {
    case LineEnd::Line: return ToPassword(line, password, error);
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

bool AskOnTerminal(bool confirm, PasswordBytes& password, PasswordError& error)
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
        LineEnd end = terminal->Ask("Password: ", first, false);
        if (end == LineEnd::Unreadable && attempt == 0 && first.Empty()) {
            error = PasswordError::NoTerminal;  // echo would not go off
            return false;
        }
        if (end == LineEnd::Line && confirm) end = terminal->Ask("Password again: ", second, false);
        if (end == LineEnd::Line && confirm && first.View() != second.View()) {
            error = PasswordError::Mismatch;
            if (attempt < 2) terminal->Say("The two differ; once more.\n");
            continue;
        }
        return LineToPassword(end, first, password, error);
    }
    return false;
}

bool AskYesOnTerminal(const char* question)
{
    const std::unique_ptr<Terminal> terminal = Terminal::Open();
    if (!terminal) return false;
    Line answer;
    return terminal->Ask(question, answer, true) == LineEnd::Line && !answer.Empty() &&
           (answer.View()[0] == 'y' || answer.View()[0] == 'Y');
}

bool ReadFirstLine(LineSource& source, PasswordBytes& password, PasswordError& error)
{
    error = PasswordError::None;
    Line line;
    const LineEnd end = source.ReadLine(line);
    return LineToPassword(end, line, password, error);
}

bool ReadEachLine(const std::function<void(const PasswordBytes&, PasswordError)>& take)
{
    // On a terminal: the terminal itself, with echo off and a prompt for each.
    const std::unique_ptr<Terminal> terminal = IsTerminal(Stream::Input) ? Terminal::Open() : nullptr;
    const std::unique_ptr<LineSource> input = terminal ? nullptr : StandardInputLines();
    for (;;) {
        Line line;
        const LineEnd end = terminal ? terminal->Ask("Password: ", line, false) : input->ReadLine(line);
        if (end == LineEnd::End) return true;
        if (end == LineEnd::Interrupted) return false;
        if (end == LineEnd::TooLong) {
            // The rest of the line is no password either.
            Line rest;
            while ((terminal ? terminal->Ask("", rest, false) : input->ReadLine(rest)) == LineEnd::TooLong) {
            }
        }
        PasswordBytes password;
        PasswordError error = PasswordError::None;
        LineToPassword(end, line, password, error);
        take(password, error);
        if (end == LineEnd::Unreadable) return true;
    }
}

const char* Describe(PasswordError error)
{
    switch (error) {
    case PasswordError::None: return "";
    case PasswordError::NoTerminal:
        return "no terminal to ask the password on; pipe it in with --password-stdin";
    case PasswordError::Interrupted: return "interrupted";
    case PasswordError::Mismatch: return "the two passwords differed three times; nothing was done";
    case PasswordError::Empty: return "no password line to read (an empty line is the empty password)";
    case PasswordError::Unreadable: return "the password could not be read";
    case PasswordError::NotWindows1252:
        return passwordPage && passwordPage->Number() != 1252
                   ? "the password holds a character that Zanfo passwords cannot carry "
                     "(only letters and signs of the code page are allowed)"
                   : "the password holds a character that Zanfo passwords cannot carry "
                     "(only Windows-1252 letters and signs are allowed)";
    case PasswordError::TooLong: return "the password is longer than 255 characters, which Zanfo does not take";
    case PasswordError::HoldsNul: return "the password holds a NUL byte, which no one can type in the window";
    }
    return "";
}

}  // namespace zanfo::cli
