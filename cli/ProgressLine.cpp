/*
 * Shows a one-line progress report on standard error, redrawn in place after a carriage return.
 * Update stores the count and draws at most once per 100 ms, but always when the total is reached.
 * Deriving forces an immediate redraw to add or drop the key-derivation note. Draw pads or clears
 * the tail so a shorter line hides a longer earlier one. End moves to a fresh line and forgets the
 * width, so the next draw starts clean.
 */
#include "ProgressLine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Texts.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zanfo::cli {
namespace {

std::string Bytes(double n)
{
    static const char* const kUnits[] = {"B", "kB", "MB", "GB", "TB"};
    int unit = 0;
    while (n >= 1000 && unit < 4) n /= 1000, ++unit;
    char text[32];
    std::snprintf(text, sizeof text, unit ? "%.1f %s" : "%.0f %s", n, kUnits[unit]);
    // The language's decimal separator ("21,4 MB/s"); only what is shown, never
    // what a script reads, takes it.
    if (CurrentLanguage() != Language::English) std::replace(text, text + std::strlen(text), '.', ',');
    return text;
}

std::string Clock(double seconds)
{
    // Rounds to whole seconds, so 3599.6 becomes 3600 and shows as "1:00:00".
    const auto s = static_cast<unsigned long>(seconds + 0.5);
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%lu:%02lu:%02lu", s / 3600, s / 60 % 60, s % 60);
    else
        std::snprintf(text, sizeof text, "%lu:%02lu", s / 60, s % 60);
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::string name, std::uint64_t total, bool show, bool escapes)
    : name_(std::move(name)), total_(total), show_(show), escapes_(escapes), start_(std::chrono::steady_clock::now())
{
}

bool ProgressLine::ErrorTakesEscapes()
{
#ifdef _WIN32
    // Worked out once per process: a console is switched to escape processing if it can be, and
    // the result is kept.
    static const bool takes = [] {
        const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
        DWORD mode = 0;
        if (!::GetConsoleMode(error, &mode)) return false;  // a file or a pipe: spaces read better there
        return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
               ::SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    }();
    return takes;
#else
    return true;
#endif
}

void ProgressLine::Deriving(bool started)
{
    if (!show_ || started == deriving_) return;
    deriving_ = started;
    // An epoch deadline lets the throttle in Update pass.
    next_ = {};  // drawn at once, either way
    Update(done_);
}

void ProgressLine::Update(std::uint64_t done)
{
    if (!show_) return;
    done_ = done;
    const auto now = std::chrono::steady_clock::now();
    // The final count is drawn even inside the 100 ms window, so the line ends on 100 %.
    if (now < next_ && done != total_) return;
    next_ = now + std::chrono::milliseconds(100);
    Draw(done);
}

void ProgressLine::Draw(std::uint64_t done)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0 ? double(done) / seconds : 0;
    std::string text = "\r" + name_;
    if (total_ > 0) {
        // Clamped so that a growing input never shows more than 100 %.
        const std::uint64_t shown = std::min(done, total_);
        char percent[8];
        std::snprintf(percent, sizeof percent, " %3u%%", unsigned(shown * 100 / total_));
        text += percent;
    } else {
        text += "  " + Bytes(double(done));
    }
    if (rate > 0) text += "  " + Bytes(rate) + "/s";
    if (deriving_)
        text += "  " + T("deriving the key (about 1 s per file)");
    else if (total_ > 0 && rate > 0 && done < total_)
        text += "  " + T("%1 left", {Clock(double(total_ - done) / rate)});
    // Clears what a longer earlier line left.
    const std::size_t width = std::size_t(
        std::count_if(text.begin() + 1, text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    // The width counts characters, not bytes: it skips UTF-8 continuation bytes and the leading
    // carriage return, so the padding matches what the terminal shows.
    if (escapes_)
        text += "\x1b[K";
    else if (width < width_)
        text.append(width_ - width, ' ');
    // Keeps the widest line drawn since the last End, so the spaces cover the longest earlier
    // text, not only the previous one.
    width_ = std::max(width, width_);
    std::fputs(text.c_str(), stderr);
    drawn_ = true;
}

void ProgressLine::End()
{
    if (!drawn_) return;
    std::fputc('\n', stderr);
    drawn_ = false;
    // The next line starts on a fresh row, so it needs no padding.
    width_ = 0;
}

}  // namespace zanfo::cli
