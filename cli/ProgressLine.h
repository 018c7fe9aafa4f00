#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace zanfo::cli {

// "NAME  42%  31.5 MB/s  0:07 left" on a line of its own on standard error,
// redrawn at most ten times a second; for an input of unknown size, the bytes
// done and the rate. A growing input never shows more than 100 %.
class ProgressLine {
public:
    // `escapes`: whether standard error clears the rest of a line with the
    // usual escape code; otherwise the line is cleared with spaces.
    ProgressLine(std::string name, std::uint64_t total, bool show, bool escapes = ErrorTakesEscapes());
    ~ProgressLine() { End(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void Update(std::uint64_t done);
    // A key derivation of the modern format starts (about a second per
    // file, when no bytes move) or ends: the line says so while it runs.
    void Deriving(bool started);
    // Ends the line, so that whatever is said next starts on a line of its own;
    // the next Update draws it again below.
    void End();

    // A terminal does; a Windows console once told to (Windows 10 and later).
    static bool ErrorTakesEscapes();

private:
    void Draw(std::uint64_t done);

    std::string name_;
    std::uint64_t total_;
    bool show_, escapes_, drawn_ = false, deriving_ = false;
    std::size_t width_ = 0;  // the characters of the line drawn last
    std::uint64_t done_ = 0;
    std::chrono::steady_clock::time_point start_, next_{};
};

}  // namespace zanfo::cli
