#pragma once
#include <functional>
#include <memory>

#include "crypto/Secret.h"
#include "format/CodePage.h"

namespace zanfo::cli {

class LineSource;

// Why a password could not be had.
enum class PasswordError {
    None, NoTerminal, Interrupted, Mismatch, Empty, NotWindows1252, TooLong, Unreadable, HoldsNul,
    NotUtf8,    // --password-encoding utf-8, and a line that is not
    Ambiguous,  // a line to protect with that reads as UTF-8 and as the code page's text alike
};

// A password as it was read: the typed text (UTF-8, the modern format's), and
// its bytes in the code page (the classic format's) when the page has every
// one of its characters.
struct TypedPassword {
    PasswordText text;
    PasswordBytes bytes;
    bool inCodePage = false;
    // The same line read as the code page's text, where it reads as UTF-8
    // too and the two differ: a Windows editor's "ANSI" line with letters
    // beyond ASCII may be valid UTF-8 by chance ("Weiß€" is "Wei\u07C0").
    // Protecting refuses such a line; opening tries both.
    std::unique_ptr<TypedPassword> otherReading;
};

// How a password line from a file, a descriptor or standard input is read
// where no byte order mark says: as it reads (UTF-8 where it is valid UTF-8,
// the code page's bytes where not), or as one of the two.
enum class LineEncoding { AsItReads, Utf8, CodePage };
void UsePasswordEncoding(LineEncoding encoding);

// The code page a typed password becomes bytes in: the system's own unless
// --codepage names another.
void UsePasswordCodePage(const CodePage& page);

// Asks on the terminal without echo, which stays off across Ctrl-Z and fg. With
// `confirm`, asks twice and compares, up to three times. Fills `password`;
// false and `error` otherwise. A character the code page lacks is no error
// here: the format tells whether it matters.
bool AskOnTerminal(bool confirm, TypedPassword& password, PasswordError& error);

// The first line of `source`, without its line ending, read as UTF-8 after a
// UTF-8 byte order mark, as UTF-16 after a UTF-16 one (Notepad's "Unicode"),
// and as the encoding in force otherwise. Reads no further than a password
// can reach: a longer line is refused, not read to its end, and nothing after
// the line is taken.
bool ReadFirstLine(LineSource& source, TypedPassword& password, PasswordError& error);

// Asks a question on the terminal (echo on) and reads the whole answer line,
// so nothing typed after it is left for a later prompt: 'y' (y, or s in
// Spanish and Portuguese), 'n', 'a' (a, or t for todos), 'q', or 0 for
// anything else, no terminal, Ctrl-C or the end of input.
char AskOnTerminal(const std::string& question);

// Reads lines from standard input one after another until its end, each as a
// password: on a terminal with echo off and "Password: " before each. Hands
// each to `take` as the bytes an attacker would try (the code page's, or with
// `anyCharacter` its UTF-8 where the code page lacks a character), with
// PasswordError::None or why the line is no password. False when interrupted.
bool ReadEachLine(bool anyCharacter, const std::function<void(std::string_view, PasswordError)>& take);

// A one-line text for the error.
std::string Describe(PasswordError error);

}  // namespace zanfo::cli
