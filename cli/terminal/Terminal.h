#pragma once
// What zanfo-cli needs of a terminal and of its standard streams, with a
// POSIX side and a Windows side: lines read without taking more than a line,
// a prompt with echo off, and Ctrl-C turned into a cancel.
#include <memory>
#include <string>

#include "crypto/Secret.h"

namespace zanfo::cli {

// A typed line in UTF-8: every character takes at most four bytes, a byte
// order mark may come before them, and one byte more tells a line that is too long.
using Line = Secret<MaxPasswordLength * 4 + 3 + 1>;

enum class LineEnd { Line, End, Interrupted, TooLong, Unreadable, HoldsNul };

// Where password lines come from. A line is read a byte at a time, so nothing
// after it is taken; a wait is made in short steps, so a Ctrl-C is never missed.
class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line, without its line ending.
    virtual LineEnd ReadLine(Line& line) = 0;
};

// Standard input; descriptor `n` of the process; the file at `path` (and
// whether others may read it, for a warning), or nothing and `error`.
std::unique_ptr<LineSource> StandardInputLines();
std::unique_ptr<LineSource> DescriptorLines(int n);
std::unique_ptr<LineSource> FileLines(const std::string& path, int& error, bool& othersMayRead);

// The user's terminal (the console on Windows), for prompts.
class Terminal {
public:
    // The terminal, or nothing when the process has none.
    static std::unique_ptr<Terminal> Open();
    virtual ~Terminal() = default;
    // Writes `prompt`, then reads a line typed after it: with echo off for a
    // password (off across Ctrl-Z and fg too), on for an answer. After any
    // ending but a line, the next output starts on a line of its own.
    virtual LineEnd Ask(const char* prompt, Line& line, bool echo) = 0;
    // Writes a line of text to it.
    virtual void Say(const char* text) = 0;
};

enum class Stream { Input, Output, Error };
bool IsTerminal(Stream stream);

// At start: standard streams that are closed are opened on the null device,
// so that no file opened later takes their place; Ctrl-C (and, on POSIX,
// SIGTERM and SIGHUP) set the cancel flag instead of ending the process, and
// a write to a closed pipe or past a size limit comes back as an error.
void PrepareProcess();

}  // namespace zanfo::cli
