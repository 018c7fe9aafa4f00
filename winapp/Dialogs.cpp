#include "Dialogs.h"

#include <commctrl.h>
#include <commdlg.h>
#include <oleacc.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "Accessibility.h"
#include "Win32.h"
#include "base/IoError.h"
#include "crypto/Wipe.h"
#include "form/Form.h"
#include "form/Passphrase.h"
#include "form/PasswordRules.h"
#include "form/People.h"
#include "jobs/KeyFile.h"
#include "jobs/People.h"
#include "lang/MessageTexts.h"
#include "strength/BackgroundRater.h"
#include "strength/Strength.h"

namespace zanfo::win {
namespace {

// Posted by the rater's thread: the strength of line number WPARAM is ready.
constexpr UINT kRated = WM_APP + 1;
constexpr int kEdit = 100, kRefused = 101, kBar = 102, kVerdict = 103, kTime = 104, kPrompt = 105, kModern = 106,
              kClassic = 107, kAgain = 108, kConfirm = 109, kMismatch = 110,
              kSuggest = 111, kKeepIt = 112, kTrash = 113, kPeople = 114;
// The bar's colours, from very weak to very strong, as the Linux window's skin has them.
constexpr COLORREF kLevelColours[] = {RGB(0xc0, 0x39, 0x2b), RGB(0xe6, 0x7e, 0x22), RGB(0xd4, 0xac, 0x0d),
                                      RGB(0x5d, 0xa0, 0x3c), RGB(0x1e, 0x84, 0x49)};

HFONT DialogFont(UINT dpi)
{
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    return ::CreateFontIndirectW(&metrics.lfMessageFont);
}

// The dots per inch a box is drawn at: its owner's, or with none (a file
// manager's run) the system's, so that it is as sharp and as large as the
// main window would be.
UINT DpiFor(HWND owner) { return owner ? ::GetDpiForWindow(owner) : ::GetDpiForSystem(); }

// The height, in a box's own units (pixels at 96 dots per inch), that `text`
// takes wrapped at `width` of those units in `font` drawn at `dpi`: texts
// differ in length from language to language.
int WrappedHeight(HFONT font, UINT dpi, const std::string& text, int width)
{
    const HDC dc = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(dc, font);
    RECT r{0, 0, Scale(width, dpi), 0};
    const std::wstring wide = Wide(text);
    ::DrawTextW(dc, wide.c_str(), int(wide.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return (r.bottom - r.top) * 96 / int(dpi) + 2;
}

// The top left corner of a box w x h centred on its owner, or with none on
// the work area of the screen the pointer is on (never at a corner, never off
// the screen).
POINT CentredOn(HWND owner, int w, int h)
{
    RECT area{};
    if (owner && ::GetWindowRect(owner, &area)) return {(area.left + area.right - w) / 2, (area.top + area.bottom - h) / 2};
    POINT pointer{};
    ::GetCursorPos(&pointer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &monitor);
    area = monitor.rcWork;
    return {std::max(area.left, (area.left + area.right - w) / 2), std::max(area.top, (area.top + area.bottom - h) / 2)};
}

// A window class for one of Zanfo's own boxes: the dialog's colour, the arrow.
bool RegisterBoxClass(const wchar_t* name, WNDPROC procedure)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = name;
    return ::RegisterClassExW(&windowClass) != 0;
}

// What the password box keeps while it is open.
struct PasswordState {
    const CodePage* page = nullptr;
    bool rate = false;
    bool any = false;  // any character: the modern format, or opening a modern file
    bool anyWithoutChoice = false;  // a box with no choice of format takes any character
    form::PasswordVerdict judged;
    HWND modern = nullptr, classic = nullptr, ok = nullptr;
    bool done = false, accepted = false;
    bool forPeople = false;  // "For people's keys…" pressed: no password taken
    HWND box = nullptr, edit = nullptr, refused = nullptr, bar = nullptr, verdict = nullptr, time = nullptr;
    HWND confirm = nullptr, mismatch = nullptr;  // a new password for many files is typed twice
    HWND keepIt = nullptr;  // said once a passphrase is suggested
    int filled = 0;  // the bar's fifths in colour: 0 for the empty password
    int level = 0;
    WNDPROC editProc = nullptr;
    std::string lastVerdict;
    // Lines are rated on a thread of their own; the latest line asked for is
    // the one shown. The rater's thread leaves its strength here.
    std::unique_ptr<BackgroundRater> rater;
    unsigned long asked = 0;
    std::mutex resultMutex;
    Strength result{};
    unsigned long resultNumber = 0;
};

PasswordState* StateOf(HWND window) { return reinterpret_cast<PasswordState*>(::GetWindowLongPtrW(window, GWLP_USERDATA)); }

void Refuse(PasswordState& state, char32_t c)
{
    std::string text = NoteTexts[NoteCannotHold];
    std::wstring wide;
    if (c > 0xFFFF) {
        wide += wchar_t(0xD800 + ((c - 0x10000) >> 10));
        wide += wchar_t(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
        wide += wchar_t(c);
    }
    const std::string character = Narrow(wide);
    if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, character);
    SetText(state.refused, text);
    ::ShowWindow(state.refused, SW_SHOW);
    ::NotifyWinEvent(EVENT_SYSTEM_ALERT, state.refused, OBJID_CLIENT, CHILDID_SELF);
    ::MessageBeep(MB_OK);
}

// Only characters of the code page get into the line; the rest are refused with a word.
LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM w, LPARAM l)
{
    PasswordState& state = *StateOf(::GetParent(edit));
    if (message == WM_CHAR && w >= 0x20) {
        const wchar_t c = wchar_t(w);
        if (!state.any && ((c >= 0xD800 && c <= 0xDFFF) || !state.page->Encode(char32_t(c)))) {
            Refuse(state, c);
            return 0;
        }
        ::ShowWindow(state.refused, SW_HIDE);
    }
    if (message == WM_PASTE && !state.any && ::OpenClipboard(edit)) {
        bool refused = false;
        if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(data))) {
                for (const wchar_t* c = text; *c && !refused; ++c)
                    if ((*c >= 0xD800 && *c <= 0xDFFF) || !state.page->Encode(char32_t(*c))) {
                        Refuse(state, *c);
                        refused = true;
                    }
                ::GlobalUnlock(data);
            }
        }
        ::CloseClipboard();
        if (refused) return 0;
    }
    return ::CallWindowProcW(state.editProc, edit, message, w, l);
}

void RateStrength(PasswordState& state)
{
    if (!state.rater) return;  // a box with no meter
    wchar_t typed[MaxPasswordLength + 1] = {};
    const int n = ::GetWindowTextW(state.edit, typed, int(std::size(typed)));
    // The classic format's bytes in the code page; the modern one's UTF-8
    // when the page lacks a character.
    PasswordBytes bytes;
    bool inPage = true;
    for (int i = 0; i < n; ++i)
        if (const auto byte = state.page->Encode(char32_t(typed[i])))
            bytes.Push(char(*byte));
        else
            inPage = false;
    std::string utf8 = inPage ? std::string() : Narrow(std::wstring(typed, std::size_t(n)));
    SecureZero(typed, sizeof typed);
    state.asked = state.rater->Rate(inPage ? bytes.View() : std::string_view(utf8), state.judged.cost);
    SecureZero(utf8.data(), utf8.size());
}

// The strength of the line as it stands, come back from the rater's thread.
void ShowStrength(PasswordState& state, const Strength& strength)
{
    const form::Meter meter =
        form::MeterFor(strength, ::GetWindowTextLengthW(state.edit) == 0, state.judged, state.modern != nullptr);
    state.filled = meter.filled;
    state.level = std::max(meter.level, 0);
    ::InvalidateRect(state.bar, nullptr, FALSE);
    const std::string& verdict = meter.verdict;
    const std::string& time = meter.time;
    SetText(state.verdict, verdict);
    SetText(state.time, time);
    Annotate(state.bar, verdict, ROLE_SYSTEM_PROGRESSBAR, time);
    // The line holds the focus as the user types: a screen reader tells a
    // change of its description, and so says the verdict as it changes.
    if (verdict != state.lastVerdict) {
        AnnounceDescription(state.edit, verdict);
        state.lastVerdict = verdict;
    }
}

// The strength bar, drawn here so that every theme shows the level's colour:
// a frame, and as many fifths of it filled as the level reaches.
void DrawBar(const PasswordState& state, const DRAWITEMSTRUCT& item)
{
    const RECT& all = item.rcItem;
    ::FillRect(item.hDC, &all, ::GetSysColorBrush(COLOR_WINDOW));
    ::FrameRect(item.hDC, &all, ::GetSysColorBrush(COLOR_BTNSHADOW));
    if (state.filled == 0) return;
    RECT part = all;
    ::InflateRect(&part, -1, -1);
    part.right = part.left + (part.right - part.left) * state.filled / 5;
    const HBRUSH colour = ::CreateSolidBrush(kLevelColours[state.level]);
    ::FillRect(item.hDC, &part, colour);
    ::DeleteObject(colour);
}

// The format chosen, or the line changed under the choice: what the line
// may hold (a character the classic format cannot carry is named, and OK
// waits until it is gone), and what a guess costs.
// The chosen format, if one is.
std::optional<jobs::Format> ChosenFormat(const PasswordState& state)
{
    if (::SendMessageW(state.modern, BM_GETCHECK, 0, 0) == BST_CHECKED) return jobs::Format::Age;
    if (::SendMessageW(state.classic, BM_GETCHECK, 0, 0) == BST_CHECKED) return jobs::Format::Classic;
    return std::nullopt;
}

void FormatChosen(PasswordState& state)
{
    wchar_t typed[MaxPasswordLength + 1] = {}, again[MaxPasswordLength + 1] = {};
    const int n = ::GetWindowTextW(state.edit, typed, int(std::size(typed)));
    form::PasswordLines lines;
    lines.line = std::u16string_view(reinterpret_cast<const char16_t*>(typed), std::size_t(n));
    if (state.confirm) {
        const int m = ::GetWindowTextW(state.confirm, again, int(std::size(again)));
        lines.again = std::u16string_view(reinterpret_cast<const char16_t*>(again), std::size_t(m));
    }
    lines.formatOffered = state.modern != nullptr;
    if (state.modern) lines.chosen = ChosenFormat(state);
    lines.anyCharacter = state.anyWithoutChoice;
    state.judged = form::Judge(lines, *state.page);
    SecureZero(typed, sizeof typed);
    SecureZero(again, sizeof again);
    state.any = state.judged.anyCharacter;
    if (state.confirm) ::ShowWindow(state.mismatch, state.judged.mismatch ? SW_SHOW : SW_HIDE);
    ::EnableWindow(state.ok, state.judged.okEnabled);
    if (state.judged.refused)
        Refuse(state, *state.judged.refused);
    else
        ::ShowWindow(state.refused, SW_HIDE);
    RateStrength(state);
}

LRESULT CALLBACK PasswordProc(HWND box, UINT message, WPARAM w, LPARAM l)
{
    PasswordState* state = StateOf(box);
    switch (message) {
    case WM_COMMAND:
        if (!state) break;
        // Enter sends IDOK whether or not OK may be pressed: a box that is not
        // ready (no format chosen, the lines differ, a character refused) keeps waiting.
        if (LOWORD(w) == IDOK && !::IsWindowEnabled(state->ok)) return 0;
        if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
            state->accepted = LOWORD(w) == IDOK;
            state->done = true;
            return 0;
        }
        if (LOWORD(w) == kEdit && HIWORD(w) == EN_CHANGE) FormatChosen(*state);
        if (LOWORD(w) == kConfirm && HIWORD(w) == EN_CHANGE) FormatChosen(*state);
        if (LOWORD(w) == kSuggest && HIWORD(w) == BN_CLICKED) {
            // Random words, strong at the chosen format's price, in the line
            // (which shows them) for the user to write down.
            // Kept in storage that wipes itself, and widened on the stack, wiped
            // after: this heap keeps what it frees.
            PasswordText phrase;
            form::SuggestPassphrase(state->judged.needsFormat ? GuessCost::Classic : state->judged.cost, phrase);
            wchar_t wide[MaxPasswordLength + 1] = {};
            std::size_t n = 0;
            for (const char c : phrase.View())
                if (n < MaxPasswordLength) wide[n++] = wchar_t(static_cast<unsigned char>(c));  // plain letters and '-'
            ::SetWindowTextW(state->edit, wide);
            if (state->confirm) ::SetWindowTextW(state->confirm, wide);
            SecureZero(wide, sizeof wide);
            ::ShowWindow(state->keepIt, SW_SHOW);
            FormatChosen(*state);
        }
        if ((LOWORD(w) == kModern || LOWORD(w) == kClassic) && HIWORD(w) == BN_CLICKED) FormatChosen(*state);
        if (LOWORD(w) == kPeople && HIWORD(w) == BN_CLICKED) {
            state->forPeople = state->accepted = state->done = true;
            return 0;
        }
        return 0;
    case WM_CLOSE:
        if (state) state->done = true;
        return 0;
    case kRated:
        if (state && w == state->asked) {
            Strength strength;
            {
                std::lock_guard lock(state->resultMutex);
                if (state->resultNumber != state->asked) return 0;  // a later line is on its way
                strength = state->result;
            }
            ShowStrength(*state, strength);
        }
        return 0;
    case WM_DRAWITEM:
        if (state && LOWORD(w) == kBar) {
            DrawBar(*state, *reinterpret_cast<const DRAWITEMSTRUCT*>(l));
            return TRUE;
        }
        break;
    case WM_CTLCOLORSTATIC:
        if (state && HWND(l) == state->refused) {
            ::SetTextColor(HDC(w), RGB(0xa0, 0x20, 0x20));
            ::SetBkMode(HDC(w), TRANSPARENT);
            return LRESULT(::GetSysColorBrush(COLOR_BTNFACE));
        }
        break;
    default: break;
    }
    return ::DefWindowProcW(box, message, w, l);
}

// Wipes a typed password out of the line before the line goes: the same
// number of spaces takes its place in the line's own buffer.
void WipeLine(HWND edit)
{
    const int n = ::GetWindowTextLengthW(edit);
    ::SetWindowTextW(edit, std::wstring(std::size_t(n), L' ').c_str());
    ::SetWindowTextW(edit, L"");
}

}  // namespace

void ShowInformationBox(HWND owner, const std::string& text)
{
    ::MessageBoxW(owner, Wide(text).c_str(), Wide(WordsOf(currentLanguage).information).c_str(),
                  MB_OK | MB_ICONINFORMATION);
}

void ShowPlainMessageBox(HWND owner, const std::string& text, const std::string& detail)
{
    const std::string all = detail.empty() ? text : text + "\n\n" + detail;
    ::MessageBoxW(owner, Wide(all).c_str(), L"Zanfo", MB_OK);
}

namespace {

struct LongTextState {
    bool done = false;
};

LRESULT CALLBACK LongTextProc(HWND box, UINT message, WPARAM w, LPARAM l)
{
    auto* state = reinterpret_cast<LongTextState*>(::GetWindowLongPtrW(box, GWLP_USERDATA));
    if ((message == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) || message == WM_CLOSE) {
        if (state) state->done = true;
        return 0;
    }
    return ::DefWindowProcW(box, message, w, l);
}

}  // namespace

void ShowLongText(HWND owner, const std::string& text)
{
    static const bool registered = RegisterBoxClass(L"ZanfoLongText", LongTextProc);
    (void)registered;
    // The edit control wants Windows line ends.
    std::wstring lines;
    for (const wchar_t c : Wide(text)) {
        if (c == L'\n') lines += L'\r';
        lines += c;
    }
    const int count = 1 + int(std::count(text.begin(), text.end(), '\n'));
    // Sized to the text, never taller than about half the screen it shows on.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(owner ? ::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                            : ::MonitorFromPoint(POINT{}, MONITOR_DEFAULTTOPRIMARY),
                      &monitor);
    const UINT dpi = DpiFor(owner);
    const auto S = [&](int pixels) { return Scale(pixels, dpi); };
    const RECT& work = monitor.rcWork;
    const int width = 460, listHeight = std::min(18 * count + 8, int(work.bottom - work.top) / 2 * 96 / int(dpi));
    RECT frame{0, 0, S(width), S(12 + listHeight + 12 + 26 + 12)};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, WS_EX_DLGMODALFRAME, dpi);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    const POINT at = CentredOn(owner, w, h);
    const HWND box = ::CreateWindowExW(WS_EX_DLGMODALFRAME, L"ZanfoLongText", L"Zanfo", style, at.x, at.y, w, h, owner,
                                       nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!box) return;
    LongTextState state;
    ::SetWindowLongPtrW(box, GWLP_USERDATA, LONG_PTR(&state));
    const HFONT font = DialogFont(dpi);
    // Long names wrap; the scroll bar only where the lines do not all show.
    const DWORD scroll = 18 * count + 8 > listHeight ? WS_VSCROLL : 0;
    const HWND list = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                        WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY |
                                            ES_AUTOVSCROLL | scroll,
                                        S(12), S(12), S(width - 24), S(listHeight), box, nullptr,
                                        ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(list, WM_SETFONT, WPARAM(font), TRUE);
    ::SendMessageW(list, EM_SETLIMITTEXT, 0, 0);  // past the 32,767 characters an edit takes by default
    ::SetWindowTextW(list, lines.c_str());
    const HWND ok = ::CreateWindowExW(0, L"BUTTON", Wide(WordsOf(currentLanguage).ok).c_str(),
                                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, S(width - 92),
                                      S(12 + listHeight + 12), S(80), S(26), box, HMENU(INT_PTR(IDOK)),
                                      ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(ok, WM_SETFONT, WPARAM(font), TRUE);
    if (owner) ::EnableWindow(owner, FALSE);
    ::ShowWindow(box, SW_SHOW);
    ::SetForegroundWindow(box);
    ::SetFocus(list);
    ::SendMessageW(list, EM_SETSEL, 0, 0);
    MSG msg;
    WPARAM pressed = 0;
    while (!state.done && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Enter and Escape close it from the list too, which would take them as
        // its own: once the key pressed here is up, so that none of it reaches
        // the owner (the release of the Enter that opened the box is not one).
        if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && (msg.wParam == VK_RETURN || msg.wParam == VK_ESCAPE)) {
            if (msg.message == WM_KEYDOWN) pressed = msg.wParam;
            else if (msg.wParam == pressed) break;
            continue;
        }
        if (!::IsDialogMessageW(box, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    if (owner) ::EnableWindow(owner, TRUE);
    ::DestroyWindow(box);
    ::DeleteObject(font);
    if (owner) ::SetActiveWindow(owner);
}

bool AskYesNo(HWND owner, const std::string& text)
{
    return ::MessageBoxW(owner, Wide(text).c_str(), L"Zanfo", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void ShowErrorBox(HWND owner, const std::string& text)
{
    ::MessageBoxW(owner, Wide(text).c_str(), L"Zanfo", MB_OK | MB_ICONERROR);
}

bool AskPassword(HWND owner, const std::string& prompt, bool rateStrength, const CodePage& page, TypedPassword& typed,
                 std::optional<jobs::Format>* format, bool anyCharacter, bool confirm, bool* trashOriginals,
                 bool* forPeople)
{
    static const bool registered = RegisterBoxClass(L"ZanfoPasswordBox", PasswordProc);
    (void)registered;
    typed.Clear();
    PasswordState state;
    state.page = &page;
    state.rate = rateStrength;
    state.anyWithoutChoice = anyCharacter;
    state.any = format ? *format != jobs::Format::Classic : anyCharacter;
    const UINT dpi = DpiFor(owner);
    const auto S = [&](int pixels) { return Scale(pixels, dpi); };
    // A prompt of several lines (what a run over many files will do) pushes the rest down.
    const int promptLines = 1 + int(std::count(prompt.begin(), prompt.end(), '\n'));
    const int below = 18 * (promptLines - 1);
    const HFONT font = DialogFont(dpi);
    const int width = 380;
    // The time to guess takes its longest words (why the formats differ too);
    // each choice of format as many lines as its language gives it.
    std::string longestTime = NoteTexts[TimeToGuess];
    if (const auto at = longestTime.find("%1"); at != std::string::npos)
        longestTime.replace(at, 2, form::GuessTimeText(GuessTime{GuessTime::Years, 999'999'999}));
    longestTime += ' ' + std::max(NoteTexts[GuessWhyModern], NoteTexts[GuessWhyClassic],
                                  [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    const int timeHeight = std::max(30, WrappedHeight(font, dpi, longestTime, width - 24));
    constexpr int kRadio = 20;  // the round button beside a choice's text
    const int modernHeight = std::max(20, WrappedHeight(font, dpi, NoteTexts[FormatModern], width - 24 - kRadio));
    const int classicHeight = std::max(20, WrappedHeight(font, dpi, NoteTexts[FormatClassic], width - 24 - kRadio));
    const bool suggests = rateStrength && format;
    const int keepHeight = suggests ? WrappedHeight(font, dpi, NoteTexts[SuggestedKeepIt], width - 24) : 0;
    const int trashHeight =
        trashOriginals ? std::max(20, WrappedHeight(font, dpi, NoteTexts[TrashOriginals], width - 24 - kRadio) + 4) : 0;
    const int rowsBelow = (rateStrength ? 66 + timeHeight : 36) + (confirm ? 64 : 0) +
                          (format ? modernHeight + classicHeight + 6 : 0) + (suggests ? keepHeight + 4 : 0) +
                          (trashOriginals ? trashHeight + 6 : 0);
    const bool offersPeople = forPeople && suggests;
    const int height = 64 + below + rowsBelow + 40 + (offersPeople ? 32 : 0);
    RECT frame{0, 0, S(width), S(height)};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, WS_EX_DLGMODALFRAME, dpi);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    const POINT at = CentredOn(owner, w, h);
    state.box = ::CreateWindowExW(WS_EX_DLGMODALFRAME, L"ZanfoPasswordBox", L"Zanfo", style, at.x, at.y, w, h, owner,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!state.box) {
        ::DeleteObject(font);
        return false;
    }
    ::SetWindowLongPtrW(state.box, GWLP_USERDATA, LONG_PTR(&state));
    const auto make = [&](const wchar_t* kind, const std::string& text, DWORD more, int id, int left, int top, int cx,
                          int cy, DWORD extra = 0) {
        const HWND control = ::CreateWindowExW(extra, kind, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | more, S(left),
                                               S(top), S(cx), S(cy), state.box, HMENU(INT_PTR(id)),
                                               ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(control, WM_SETFONT, WPARAM(font), TRUE);
        return control;
    };
    make(L"STATIC", prompt, SS_LEFT, kPrompt, 12, 12, width - 24, 18 * promptLines);
    // A password field (ES_PASSWORD, which assistive technology and other
    // processes honour) that shows what is typed, as the box always has.
    state.edit = make(L"EDIT", "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, kEdit, 12, 34 + below,
                      width - 24, 24, WS_EX_CLIENTEDGE);
    ::SendMessageW(state.edit, EM_SETPASSWORDCHAR, 0, 0);
    ::SetWindowLongPtrW(state.edit, GWL_STYLE, ::GetWindowLongPtrW(state.edit, GWL_STYLE) | ES_PASSWORD);
    ::SendMessageW(state.edit, EM_LIMITTEXT, MaxPasswordLength, 0);
    // Named by its prompt; ES_PASSWORD makes it a password to assistive
    // technology (protected, IsPassword), which an annotated state would
    // freeze, focus and all.
    Annotate(state.edit, prompt.substr(0, prompt.find('\n')));  // not the list of paths under it
    state.editProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(state.edit, GWLP_WNDPROC, LONG_PTR(EditProc)));
    int top = 64 + below;
    state.refused = make(L"STATIC", "", SS_LEFT, kRefused, 12, top, width - 24, 30);
    ::ShowWindow(state.refused, SW_HIDE);
    if (rateStrength) {
        top += 30;
        state.bar = make(L"STATIC", "", SS_OWNERDRAW, kBar, 12, top, width - 24, 8);
        state.verdict = make(L"STATIC", "", SS_LEFT, kVerdict, 12, top + 12, width - 24, 18);
        state.time = make(L"STATIC", "", SS_LEFT, kTime, 12, top + 32, width - 24, timeHeight);
        top += 36 + timeHeight;
    }
    if (confirm) {
        // A new password for many files is typed twice: OK waits until the lines agree.
        make(L"STATIC", NoteTexts[BatchConfirm], SS_LEFT, kAgain, 12, top, width - 24, 18);
        state.confirm = make(L"EDIT", "", ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, kConfirm, 12, top + 20,
                             width - 24, 24, WS_EX_CLIENTEDGE);
        ::SendMessageW(state.confirm, EM_SETPASSWORDCHAR, 0, 0);
        ::SendMessageW(state.confirm, EM_LIMITTEXT, MaxPasswordLength, 0);
        Annotate(state.confirm, NoteTexts[BatchConfirm]);
        ::SetWindowLongPtrW(state.confirm, GWLP_WNDPROC, LONG_PTR(EditProc));  // the same characters refused
        state.mismatch = make(L"STATIC", NoteTexts[BatchMismatch], SS_LEFT, kMismatch, 12, top + 46, width - 24, 18);
        ::ShowWindow(state.mismatch, SW_HIDE);
        top += 64;
    }
    if (format) {
        // One choice of two: the arrows move between them, Tab past them.
        state.modern = make(L"BUTTON", NoteTexts[FormatModern], BS_AUTORADIOBUTTON | BS_MULTILINE | WS_TABSTOP | WS_GROUP,
                            kModern, 12, top, width - 24, modernHeight);
        state.classic = make(L"BUTTON", NoteTexts[FormatClassic], BS_AUTORADIOBUTTON | BS_MULTILINE, kClassic, 12,
                             top + modernHeight + 2, width - 24, classicHeight);
        if (*format) ::SendMessageW(**format == jobs::Format::Age ? state.modern : state.classic, BM_SETCHECK, BST_CHECKED, 0);
        top += modernHeight + classicHeight + 6;
    }
    if (suggests) {
        state.keepIt = make(L"STATIC", NoteTexts[SuggestedKeepIt], SS_LEFT, kKeepIt, 12, top, width - 24, keepHeight);
        ::ShowWindow(state.keepIt, SW_HIDE);
        top += keepHeight + 4;
    }
    HWND trash = nullptr;
    if (trashOriginals) {
        trash = make(L"BUTTON", NoteTexts[TrashOriginals], BS_AUTOCHECKBOX | BS_MULTILINE | WS_TABSTOP | WS_GROUP,
                     kTrash, 12, top, width - 24, trashHeight);
        ::SendMessageW(trash, BM_SETCHECK, *trashOriginals ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    if (rateStrength) {
        state.rater = std::make_unique<BackgroundRater>([&state](const Strength& strength, unsigned long number) {
            {
                std::lock_guard lock(state.resultMutex);
                state.result = strength;
                state.resultNumber = number;
            }
            ::PostMessageW(state.box, kRated, WPARAM(number), 0);
        });
    }
    int buttons = 64 + below + rowsBelow;
    const ToolkitWords& words = WordsOf(currentLanguage);
    if (suggests)
        make(L"BUTTON", NoteTexts[SuggestPassphrase], BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kSuggest, 12, buttons,
             width - 24 - 184 + 4, 26);
    if (offersPeople) {
        // Or no password at all: the file protected for people's keys.
        make(L"BUTTON", NoteTexts[PeoplesKeysButton], BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kPeople, 12, buttons + 32,
             width - 24 - 184 + 4, 26);
        buttons += 32;
    }
    state.ok = make(L"BUTTON", words.ok, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, width - 184, buttons, 80, 26);
    make(L"BUTTON", words.cancel, BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, width - 96, buttons, 80, 26);
    FormatChosen(state);  // what the box holds at first: OK waits for a choice of format not yet made

    if (owner) ::EnableWindow(owner, FALSE);
    ::ShowWindow(state.box, SW_SHOW);
    ::SetFocus(state.edit);
    MSG msg;
    while (!state.done && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!::IsDialogMessageW(state.box, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    if (state.forPeople) *forPeople = true;
    if (state.accepted && format) *format = ChosenFormat(state);
    if (state.accepted && trash) *trashOriginals = ::SendMessageW(trash, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (state.accepted && !state.forPeople) {
        wchar_t text[MaxPasswordLength + 1] = {};
        const int n = ::GetWindowTextW(state.edit, text, int(std::size(text)));
        const std::string utf8 = Narrow(std::wstring(text, std::size_t(n)));
        for (const char c : utf8) typed.Push(c);
        SecureZero(text, sizeof text);
        SecureZero(const_cast<char*>(utf8.data()), utf8.size());
    }
    state.rater.reset();  // its thread done with before the box goes
    WipeLine(state.edit);
    if (state.confirm) WipeLine(state.confirm);
    if (owner) ::EnableWindow(owner, TRUE);
    ::DestroyWindow(state.box);
    ::DeleteObject(font);
    if (owner) ::SetActiveWindow(owner);
    return state.accepted;
}

namespace {

LRESULT CALLBACK ProgressProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if ((message == WM_COMMAND && LOWORD(w) == IDCANCEL) || message == WM_CLOSE) {
        if (auto* cancelled = reinterpret_cast<bool*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) *cancelled = true;
        return 0;
    }
    return ::DefWindowProcW(window, message, w, l);
}

}  // namespace

void Progress::Start(const std::string& title, std::uint64_t total)
{
    title_ = runTitle_ = title;
    total_ = total;
    start_ = std::chrono::steady_clock::now();
    cancelled_ = false;
}

void Progress::Update(std::uint64_t done)
{
    if (!window_ && std::chrono::steady_clock::now() - start_ > std::chrono::milliseconds(500)) {
        static const bool registered = RegisterBoxClass(L"ZanfoProgress", ProgressProc);
        (void)registered;
        const UINT dpi = DpiFor(owner_);
        const auto S = [&](int pixels) { return Scale(pixels, dpi); };
        RECT frame{0, 0, S(380), S(110)};
        const DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
        ::AdjustWindowRectExForDpi(&frame, style, FALSE, WS_EX_DLGMODALFRAME, dpi);
        const int w = frame.right - frame.left, h = frame.bottom - frame.top;
        const POINT at = CentredOn(owner_, w, h);
        window_ = ::CreateWindowExW(WS_EX_DLGMODALFRAME, L"ZanfoProgress", L"Zanfo", style, at.x, at.y, w, h, owner_,
                                    nullptr, ::GetModuleHandleW(nullptr), nullptr);
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, LONG_PTR(&cancelled_));
        const HFONT font = DialogFont(dpi);
        const HWND label = label_ = ::CreateWindowExW(0, L"STATIC", Wide(title_).c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT |
                                             SS_PATHELLIPSIS, S(12), S(12), S(356), S(18), window_, nullptr, nullptr,
                                             nullptr);
        bar_ = ::CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, S(12), S(36), S(356), S(18), window_,
                                 nullptr, nullptr, nullptr);
        const HWND cancel = ::CreateWindowExW(0, L"BUTTON", Wide(WordsOf(currentLanguage).cancel).c_str(),
                                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, S(288), S(66),
                                              S(80), S(26), window_, HMENU(INT_PTR(IDCANCEL)), nullptr, nullptr);
        for (const HWND control : {label, cancel}) ::SendMessageW(control, WM_SETFONT, WPARAM(font), TRUE);
        Annotate(bar_, title_);
        ::SendMessageW(bar_, PBM_SETRANGE32, 0, 1000);
        ::EnableWindow(owner_, FALSE);
        ::ShowWindow(window_, SW_SHOW);
    }
    if (window_) {
        ::SendMessageW(bar_, PBM_SETPOS, total_ ? WPARAM(std::min<std::uint64_t>(1000, done * 1000 / total_)) : 0, 0);
        // The window keeps answering: its messages, and Cancel.
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (!::IsDialogMessageW(window_, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    }
    if (cancelled_) throw Cancelled();
}

void Progress::Next(const std::string& title, std::uint64_t total)
{
    if (!window_ && start_ == std::chrono::steady_clock::time_point{}) return Start(title, total);
    title_ = runTitle_ = title;
    total_ = total;
    if (!window_) return;
    SetText(label_, title_);
    Annotate(bar_, title_);
    ::SendMessageW(bar_, PBM_SETPOS, 0, 0);
}

void Progress::Say(const std::string& text)
{
    title_ = text.empty() ? runTitle_ : text;
    if (!window_) return;
    SetText(label_, title_);
    Annotate(bar_, title_);
}

void Progress::Finish()
{
    start_ = {};
    if (!window_) return;
    ::EnableWindow(owner_, TRUE);
    ::DestroyWindow(window_);
    window_ = bar_ = label_ = nullptr;
    ::SetActiveWindow(owner_);
}

namespace {

// The dialog's default extension without its "*.", or none for a pattern.
std::wstring Extension(const std::string& defaultExt)
{
    std::string ext = defaultExt;
    if (ext.rfind("*.", 0) == 0) ext.erase(0, 2);
    if (ext.find_first_of("*?") != std::string::npos) return {};
    return Wide(ext);
}

}  // namespace

std::optional<std::string> RunOpenDialog(HWND owner, const form::OpenDialog& dialog)
{
    // "description|pattern" as the system's dialog takes a filter.
    std::wstring filter = Wide(dialog.Filter);
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.append(2, L'\0');
    std::wstring name = Wide(dialog.FileName);
    name.resize(32768, L'\0');
    const std::wstring title = Wide(dialog.Title), folder = Wide(dialog.InitialDir),
                       extension = Extension(dialog.DefaultExt);
    OPENFILENAMEW open{};
    open.lStructSize = sizeof open;
    open.hwndOwner = owner;
    open.lpstrFilter = filter.c_str();
    open.nFilterIndex = 1;
    open.lpstrFile = name.data();
    open.nMaxFile = DWORD(name.size());
    open.lpstrInitialDir = folder.c_str();
    open.lpstrTitle = title.c_str();
    open.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    // No read-only box; the picked file need not exist.
    open.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR | OFN_ENABLESIZING | OFN_LONGNAMES;
    if (!::GetOpenFileNameW(&open)) return std::nullopt;
    return Narrow(name.c_str());
}

}  // namespace zanfo::win

namespace zanfo::win {
namespace {

constexpr int kPeoplePrompt = 200, kPeopleList = 201, kPeopleStatus = 202, kReadPeople = 203, kMakeKey = 204;

struct PeopleState {
    LanguageStore* store = nullptr;
    HWND box = nullptr, list = nullptr, status = nullptr, ok = nullptr;
    bool done = false, accepted = false;
};

std::string ListText(HWND list)
{
    // The edit control keeps Windows line ends: the list keeps the user's lines.
    std::string text = TextOf(list);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

void SetListText(HWND list, const std::string& text)
{
    std::string lines;
    for (const char c : text) {
        if (c == '\r') continue;
        if (c == '\n') lines += '\r';
        lines += c;
    }
    SetText(list, lines);
    const int end = ::GetWindowTextLengthW(list);
    ::SendMessageW(list, EM_SETSEL, end, end);
    ::SendMessageW(list, EM_SCROLLCARET, 0, 0);
}

// The list as it stands: what the line under it says, and whether OK takes it.
void CheckPeople(PeopleState& state)
{
    bool usable = false;
    const std::string said = form::PeopleStatus(jobs::ReadPeople(ListText(state.list)), usable);
    if (TextOf(state.status) != said) {
        SetText(state.status, said);
        AnnounceDescription(state.list, said);
    }
    ::EnableWindow(state.ok, usable);
}

void AddPeople(PeopleState& state, const std::string& lines)
{
    std::string text = ListText(state.list);
    if (!text.empty() && text.back() != '\n') text += '\n';
    SetListText(state.list, text + lines);
    CheckPeople(state);
}

// The text on the clipboard, for the user to paste where others will read it.
void CopyToClipboard(HWND owner, const std::string& text)
{
    const std::wstring wide = Wide(text);
    if (!::OpenClipboard(owner)) return;
    ::EmptyClipboard();
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (wide.size() + 1) * sizeof(wchar_t))) {
        if (void* at = ::GlobalLock(memory)) {
            std::memcpy(at, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
            ::GlobalUnlock(memory);
            if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

void ReadPeopleFile(PeopleState& state)
{
    const std::optional<std::string> path =
        RunOpenDialog(state.box, {NoteTexts[PeopleChooseFile], "*.*|*.*", "*.*", "", ""});
    if (!path || form::IsBlankPick(*path)) return;
    const form::PeopleFile file = form::ReadPeopleFile(*path);
    if (!file.problem.empty()) {
        ShowPlainMessageBox(state.box, file.problem);
        return;
    }
    AddPeople(state, file.lines);
}

void MakeOwnKey(PeopleState& state)
{
    const std::optional<std::string> path =
        RunOpenDialog(state.box, {NoteTexts[NewKeyChoose], "*.txt|*.txt", "*.txt", "", "zanfo-key.txt"});
    if (!path || form::IsBlankPick(*path)) return;
    const form::OwnKey key = form::MakeOwnKey(*path);
    if (!key.line.empty()) {
        AddPeople(state, key.line + "\n");
        CopyToClipboard(state.box, key.publicKey);
        form::StoreKeyFile(*state.store, *path);  // offered when a file for it is opened
    }
    ShowPlainMessageBox(state.box, key.message);
}

// The list is a multi-line edit, which would take Tab and Escape as its own:
// Tab leaves it and Escape cancels, as everywhere else in the box; Enter
// starts a new line.
LRESULT CALLBACK PeopleListProc(HWND list, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR)
{
    if (message == WM_GETDLGCODE) {
        LRESULT code = ::DefSubclassProc(list, message, w, l);
        const MSG* key = reinterpret_cast<const MSG*>(l);
        if (key && (key->message == WM_KEYDOWN || key->message == WM_CHAR) &&
            (key->wParam == VK_TAB || key->wParam == VK_ESCAPE))
            code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTMESSAGE);
        return code;
    }
    return ::DefSubclassProc(list, message, w, l);
}

LRESULT CALLBACK PeopleProc(HWND box, UINT message, WPARAM w, LPARAM l)
{
    auto* state = reinterpret_cast<PeopleState*>(::GetWindowLongPtrW(box, GWLP_USERDATA));
    if (!state) return ::DefWindowProcW(box, message, w, l);
    switch (message) {
    case WM_COMMAND:
        switch (LOWORD(w)) {
        case IDOK:
            if (!::IsWindowEnabled(state->ok)) return 0;  // a list that is not ready keeps the box open
            state->accepted = state->done = true;
            return 0;
        case IDCANCEL: state->done = true; return 0;
        case kPeopleList:
            if (HIWORD(w) == EN_CHANGE) CheckPeople(*state);
            return 0;
        case kReadPeople:
            if (HIWORD(w) == BN_CLICKED) ReadPeopleFile(*state);
            return 0;
        case kMakeKey:
            if (HIWORD(w) == BN_CLICKED) MakeOwnKey(*state);
            return 0;
        default: return 0;
        }
    case WM_CLOSE: state->done = true; return 0;
    default: break;
    }
    return ::DefWindowProcW(box, message, w, l);
}

}  // namespace

std::optional<std::string> AskPeople(HWND owner, LanguageStore& store)
{
    static const bool registered = RegisterBoxClass(L"ZanfoPeopleBox", PeopleProc);
    (void)registered;
    PeopleState state;
    state.store = &store;
    const UINT dpi = DpiFor(owner);
    const auto S = [&](int pixels) { return Scale(pixels, dpi); };
    const HFONT font = DialogFont(dpi);
    const int width = 560, listHeight = 150;
    const int promptHeight = WrappedHeight(font, dpi, NoteTexts[PeoplePrompt], width - 24);
    // The line under the list takes the longest of its words.
    int statusHeight = 18;
    for (int note = KeyWhyCharacter; note <= KeyWhySmallOrder; ++note)
        statusHeight = std::max(statusHeight, WrappedHeight(font, dpi, std::string("Line 99: ") + NoteTexts[note], width - 24));
    const int listTop = 12 + promptHeight + 6, statusTop = listTop + listHeight + 6,
              rowTop = statusTop + statusHeight + 6, buttonsTop = rowTop + 34;
    RECT frame{0, 0, S(width), S(buttonsTop + 26 + 12)};
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, WS_EX_DLGMODALFRAME, dpi);
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    const POINT at = CentredOn(owner, w, h);
    state.box = ::CreateWindowExW(WS_EX_DLGMODALFRAME, L"ZanfoPeopleBox", L"Zanfo", style, at.x, at.y, w, h, owner,
                                  nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!state.box) {
        ::DeleteObject(font);
        return std::nullopt;
    }
    const auto make = [&](const wchar_t* kind, const std::string& text, DWORD more, int id, int left, int top, int cx,
                          int cy, DWORD extra = 0) {
        const HWND control = ::CreateWindowExW(extra, kind, Wide(text).c_str(), WS_CHILD | WS_VISIBLE | more, S(left),
                                               S(top), S(cx), S(cy), state.box, HMENU(INT_PTR(id)),
                                               ::GetModuleHandleW(nullptr), nullptr);
        ::SendMessageW(control, WM_SETFONT, WPARAM(font), TRUE);
        return control;
    };
    make(L"STATIC", NoteTexts[PeoplePrompt], SS_LEFT, kPeoplePrompt, 12, 12, width - 24, promptHeight);
    // Enter starts a new line in the list; Tab leaves it.
    state.list = make(L"EDIT", "", ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN | WS_VSCROLL |
                                       WS_HSCROLL | WS_TABSTOP | WS_GROUP,
                      kPeopleList, 12, listTop, width - 24, listHeight, WS_EX_CLIENTEDGE);
    ::SendMessageW(state.list, EM_SETLIMITTEXT, jobs::kKeyFileLimit, 0);
    ::SetWindowSubclass(state.list, PeopleListProc, 0, 0);
    std::string name = NoteTexts[PeoplePrompt];
    name = name.substr(0, name.find(" ("));
    Annotate(state.list, name);
    state.status = make(L"STATIC", "", SS_LEFT, kPeopleStatus, 12, statusTop, width - 24, statusHeight);
    const ToolkitWords& words = WordsOf(currentLanguage);
    make(L"BUTTON", NoteTexts[PeopleReadFile], BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, kReadPeople, 12, rowTop, 250, 26);
    make(L"BUTTON", NoteTexts[PeopleMakeKey], BS_PUSHBUTTON | WS_TABSTOP, kMakeKey, 270, rowTop, 200, 26);
    state.ok = make(L"BUTTON", words.ok, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, IDOK, width - 184, buttonsTop, 80, 26);
    make(L"BUTTON", words.cancel, BS_PUSHBUTTON | WS_TABSTOP, IDCANCEL, width - 96, buttonsTop, 80, 26);
    ::SetWindowLongPtrW(state.box, GWLP_USERDATA, LONG_PTR(&state));
    SetListText(state.list, form::StoredPeople(store));
    CheckPeople(state);

    if (owner) ::EnableWindow(owner, FALSE);
    ::ShowWindow(state.box, SW_SHOW);
    ::SetForegroundWindow(state.box);
    ::SetFocus(state.list);
    MSG msg;
    while (!state.done && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!::IsDialogMessageW(state.box, &msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    std::optional<std::string> list;
    if (state.accepted) {
        list = ListText(state.list);
        form::StorePeople(store, *list);
    }
    if (owner) ::EnableWindow(owner, TRUE);
    ::DestroyWindow(state.box);
    ::DeleteObject(font);
    if (owner) ::SetActiveWindow(owner);
    return list;
}

}  // namespace zanfo::win

namespace zanfo::win {
namespace {

std::string From(const std::string& program)
{
    std::string text = NoteTexts[PluginFrom];
    if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, program);
    return text;
}

}  // namespace

bool PluginDialogs::Message(const std::string& program, const std::string& text)
{
    ShowPlainMessageBox(owner_, text, From(program));
    return true;
}

std::optional<bool> PluginDialogs::Confirm(const std::string& program, const std::string& text, const std::string& yes,
                                           const std::string& no)
{
    const std::wstring content = Wide(text), footer = Wide(From(program)), first = Wide(yes), second = Wide(no);
    const TASKDIALOG_BUTTON buttons[] = {{IDYES, first.c_str()}, {IDNO, second.c_str()}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = owner_;
    config.dwFlags = no.empty() ? TDF_ALLOW_DIALOG_CANCELLATION : 0;
    config.pszWindowTitle = L"Zanfo";
    config.pszContent = content.c_str();
    config.pszFooter = footer.c_str();
    config.pButtons = buttons;
    config.cButtons = no.empty() ? 1 : 2;
    config.nDefaultButton = IDYES;
    int pressed = 0;
    if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return std::nullopt;
    if (pressed == IDYES) return true;
    if (pressed == IDNO) return false;
    return std::nullopt;
}

bool PluginDialogs::Request(const std::string& program, const std::string& text, bool, SecretBytes& answer)
{
    // The box shows what is typed and is a password field to assistive
    // technology: a PIN and a plain answer alike.
    TypedPassword typed;
    if (!AskPassword(owner_, text + "\n" + From(program), false, CodePage::Windows1252(), typed, nullptr,
                     /*anyCharacter=*/true))
        return false;
    const std::string_view view = typed.View();
    SecretBytes bytes(view.size());
    std::copy(view.begin(), view.end(), bytes.data());
    answer = std::move(bytes);
    return true;
}

}  // namespace zanfo::win
