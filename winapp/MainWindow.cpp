/*
 * Builds and runs the program's main Win32 window: three tab pages (file, languages, about) whose
 * controls are laid out from 96-dpi design coordinates and rebuilt whenever the density changes.
 * Create registers the classes, makes the window with `this` as its creation parameter, builds the
 * controls, sizes everything through UseDpi, centres the window, restores the language and then
 * passes the command-line arguments to the form. One procedure, Proc, serves the window and its
 * pages; it finds the TFP through the root window and dispatches through Handle, while Translate
 * filters keys in the message loop first. Button clicks and drops go to the shared Form object and
 * to RunOperation. The methods after them are the callbacks these use to set captions, move boxes,
 * ask questions and report progress. `busy_` marks a running codify or decodify, during which
 * closing and drops are refused.
 */
#include "MainWindow.h"

#include <commctrl.h>
#include <commdlg.h>
#include <oleacc.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwctype>

#include "Accessibility.h"
#include "Pictures.h"
#include "Resources.h"
#include "Win32.h"
#include "base/Quote.h"
#include "files/Platform.h"
#include "form/Maker.h"
#include "lang/MessageTexts.h"
#include "Version.h"

namespace zanfo::win {
namespace {

// The four buttons' captions, each with its first letter underlined as its
// key with Alt (N, O, C, D in English; N, A, C, D in Spanish and Portuguese):
// the words stay the form's, an & before the first.
std::string WithAccessKey(const std::string& caption)
{
    // The leading & marks the first character as the access key; doubling each literal & keeps it
    // from being read as a marker, so "Save & Go" becomes "&Save && Go".
    std::string marked = "&";
    for (const char c : caption) {
        if (c == '&') marked += '&';  // a literal one stays one
        marked += c;
    }
    return marked;
}

// The letter a control's caption underlines (lower case), or 0.
wchar_t AccessKeyOf(HWND control)
{
    // Captions longer than the buffer are cut by GetWindowTextW, so only an & within the first 127
    // characters is seen.
    wchar_t text[128] = {};
    const int n = ::GetWindowTextW(control, text, int(std::size(text)));
    // The k + 1 < n bound makes sure a character follows each &; a trailing & gives no key. For
    // "&New File" the result is 'n', and for "A&&B" it is 0.
    for (int k = 0; k + 1 < n; ++k) {
        if (text[k] != L'&') continue;
        if (text[k + 1] != L'&') return wchar_t(::towlower(wint_t(text[k + 1])));
        ++k;  // "&&" is a literal one
    }
    return 0;
}

// The controls' numbers. 1 and 2 are left alone: the dialog manager sends
// them for Enter and Escape.
enum ControlId : int {
    // Translate and MoveFocus test the ranges kNewFile..kDecodify and kEnglish..kPortuguese, so
    // each group must keep consecutive numbers.
    kPageControl = 10,
    kInFileBox,
    kOutFileBox,
    kLabel1,
    kLabel2,
    kNewFile = 20,
    kOpenFile,
    kCodify,
    kDecodify,
    kEnglish = 30,
    kSpanish,
    kPortuguese,
    kImage = 40,
    kLink,
};

// The skin's colours, as the Linux window's skin has them.
constexpr COLORREF kWindowColour = RGB(0xee, 0xf1, 0xf5);
constexpr COLORREF kPageColour = RGB(0xf9, 0xfb, 0xfd);
constexpr COLORREF kBoxColour = RGB(0xff, 0xff, 0xff);
constexpr COLORREF kTextColour = RGB(0x1f, 0x2a, 0x36);
constexpr COLORREF kLinkColour = RGB(0x00, 0x00, 0xff);
constexpr COLORREF kLinkActiveColour = RGB(0x00, 0x00, 0x00);

// Both classes are registered in Create with the same procedure, Proc; the page class gets no
// icon.
constexpr wchar_t kWindowClass[] = L"TFP";
constexpr wchar_t kPageClass[] = L"TTabSheet";

// A control member and its place in design pixels, which Layout scales to the window's current
// density.
struct Geometry {
    HWND TFP::*control;
    int left, top, width, height;
};

// The keys of the four file buttons.
struct ButtonKey {
    // Ties each file button to its command id, the letter pressed with Ctrl, and the shortcut's
    // name that tooltips and screen readers give.
    HWND TFP::*button;
    int id;
    char key;
    const char* name;
};
// The table's order (New, Open, Codify, Decodify) is used to build the accelerators, the tooltips
// and the screen-reader shortcuts. Codify takes E, not C.
constexpr ButtonKey kButtonKeys[] = {{&TFP::B_NovoArquivo, kNewFile, 'N', "Ctrl+N"},
                                     {&TFP::B_AbrirArquivo, kOpenFile, 'O', "Ctrl+O"},
                                     {&TFP::B_C, kCodify, 'E', "Ctrl+E"},
                                     {&TFP::B_D, kDecodify, 'D', "Ctrl+D"}};

// Children are made at zero size; Layout gives them their places. A child's id travels in the
// HMENU argument.
HWND Make(const wchar_t* kind, const wchar_t* text, DWORD style, DWORD extra, HWND parent, int id)
{
    return ::CreateWindowExW(extra, kind, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent,
                             HMENU(INT_PTR(id)), ::GetModuleHandleW(nullptr), nullptr);
}

// Callers pass a negative height so that it is the character height, not the cell height.
HFONT MakeFont(const wchar_t* face, int height, int weight, bool underline)
{
    return ::CreateFontW(height, 0, 0, 0, weight, FALSE, underline, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

// Reset to null after deletion, so UseDpi and the destructor can call it again on the same handle
// without deleting it twice.
void Delete(HGDIOBJ& object)
{
    if (object) ::DeleteObject(object);
    object = nullptr;
}

// Measures with the given font selected into the control's DC, and puts back the DC's old font
// before releasing it.
SIZE TextSize(HWND control, HFONT font, const std::wstring& text)
{
    SIZE size{};
    const HDC dc = ::GetDC(control);
    const HGDIOBJ old = ::SelectObject(dc, font);
    ::GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    return size;
}

// A button's picture list goes with the button's picture.
void DropPicture(HWND button)
{
    // The button does not destroy an image list set on it, so the old list is destroyed here and
    // an empty one is set, leaving the button no stale handle.
    BUTTON_IMAGELIST old{};
    if (::SendMessageW(button, BCM_GETIMAGELIST, 0, LPARAM(&old)) && old.himl) {
        ::ImageList_Destroy(old.himl);
        old.himl = nullptr;
        ::SendMessageW(button, BCM_SETIMAGELIST, 0, LPARAM(&old));
    }
}

// A dialog's "*.xxx" default extension as the system's dialog takes it
// ("xxx"); none for "*.*".

}  // namespace

// The form is given this window as its host, so the form's actions come back through the callbacks
// further down.
TFP::TFP(std::vector<std::string> arguments, LanguageStore& store)
    : Form(*this, form::SystemPlaces()), arguments_(std::move(arguments)), store_(store)
{
}

TFP::~TFP()
{
    // The image lists are dropped while the buttons still exist; the fonts, brushes and bitmap are
    // deleted only after the window, so no live control still uses them.
    for (HWND button : {B_NovoArquivo, B_AbrirArquivo, B_C, B_D})
        if (button) DropPicture(button);
    if (window_) ::DestroyWindow(window_);
    // The casts let handles of several GDI types pass through one loop to Delete.
    for (HGDIOBJ* object : {reinterpret_cast<HGDIOBJ*>(&font_), reinterpret_cast<HGDIOBJ*>(&linkFont_),
                            reinterpret_cast<HGDIOBJ*>(&labelFonts_[0]), reinterpret_cast<HGDIOBJ*>(&labelFonts_[1]),
                            reinterpret_cast<HGDIOBJ*>(&background_), reinterpret_cast<HGDIOBJ*>(&page_),
                            reinterpret_cast<HGDIOBJ*>(&box_), reinterpret_cast<HGDIOBJ*>(&about_)})
        Delete(*object);
    if (keys_) ::DestroyAcceleratorTable(keys_);
}

// Only std::exception is caught here; anything else goes on up to Proc's catch-all.
template <typename Run>
void TFP::Guard(Run run)
{
    try {
        run();
    } catch (const std::exception& error) {
        ShowErrorBox(window_, error.what());
    }
}

bool TFP::Create(int show)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // The brushes exist before any window does, because WM_ERASEBKGND and the colour messages hand
    // them out from the first paint on.
    background_ = ::CreateSolidBrush(kWindowColour);
    page_ = ::CreateSolidBrush(kPageColour);
    box_ = ::CreateSolidBrush(kBoxColour);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Proc;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDI_ZANFO));
    windowClass.hIconSm = HICON(::LoadImageW(instance, MAKEINTRESOURCEW(IDI_ZANFO), IMAGE_ICON,
                                             ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.lpszClassName = kWindowClass;
    // A class that is already registered, as when a second TFP is created in the same process, is
    // not treated as a failure.
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    // The page class reuses the same procedure and cursor but has no icon.
    windowClass.hIcon = windowClass.hIconSm = nullptr;
    windowClass.lpszClassName = kPageClass;
    if (!::RegisterClassExW(&windowClass) && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;

    // A single fixed border, the system menu and the close button only.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    // `this` goes in as the creation parameter so that Proc can store it at WM_NCCREATE. The size
    // is zero here; UseDpi sets it. WS_EX_CONTROLPARENT lets dialog navigation reach into the
    // pages.
    window_ = ::CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES, kWindowClass,
                                Wide("Zanfo - " + MakerDomain).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                nullptr, nullptr, instance, this);
    // Without the window nothing later can work, so Create reports failure to its caller.
    if (!window_) return false;
    progress_.SetOwner(window_);
    // A drop from Explorer reaches the window even when it runs elevated.
    ::ChangeWindowMessageFilterEx(window_, WM_DROPFILES, MSGFLT_ALLOW, nullptr);
    ::ChangeWindowMessageFilterEx(window_, WM_COPYDATA, MSGFLT_ALLOW, nullptr);
    ::ChangeWindowMessageFilterEx(window_, 0x0049 /* WM_COPYGLOBALDATA */, MSGFLT_ALLOW, nullptr);
    CreateControls();
    // The size has to come before the centring below, which reads the window rectangle.
    UseDpi(::GetDpiForWindow(window_));

    // Centred on the screen it opens on.
    RECT frame{};
    ::GetWindowRect(window_, &frame);
    // Centring example: a work area 1920 wide with a window 703 wide puts the left edge at (1920 -
    // 703) / 2 = 608.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT& work = monitor.rcWork;
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    ::SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
                   work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    // The language is restored only once the controls exist, because it sets their captions and
    // the boxes' places.
    FormCreate();
    ::ShowWindow(window_, show);
    ::UpdateWindow(window_);
    ::SetFocus(PageControl1);
    // The first argument is handled after the window is shown, so any box it raises has a visible
    // owner.
    FormShow();
    return true;
}

void TFP::CreateControls()
{
    PageControl1 = Make(WC_TABCONTROLW, L"", WS_TABSTOP | WS_CLIPSIBLINGS, 0, window_, kPageControl);
    // The pages are children of the main window and siblings of the tab control, not its children;
    // Proc reaches them through the root window.
    const auto page = [&] {
        return Make(kPageClass, L"", WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, window_, 0);
    };
    TabSheet1 = page();
    TabSheet2 = page();
    TabSheet3 = page();
    // The pages lie over the tab control's display area.
    ::SetWindowPos(PageControl1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // English tab captions to start with; SetCaption replaces them once a language is applied.
    for (const char* caption : {"File", "Languages", "About"}) {
        std::wstring text = Wide(caption);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // pszText points into `text`, which lives until the synchronous send returns.
        item.pszText = text.data();
        ::SendMessageW(PageControl1, TCM_INSERTITEMW, ::SendMessageW(PageControl1, TCM_GETITEMCOUNT, 0, 0),
                       LPARAM(&item));
    }

    // File tab. Each label comes just before its box: the system names the box after it.
    Label1 = Make(L"STATIC", L"Input File", SS_LEFT | SS_NOPREFIX, 0, TabSheet1, kLabel1);
    // The boxes are read-only: only SetFileBoxes and ClearFileBoxes fill them.
    InFileBox = Make(L"EDIT", L"", ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, TabSheet1, kInFileBox);
    Label2 = Make(L"STATIC", L"Output File", SS_LEFT | SS_NOPREFIX, 0, TabSheet1, kLabel2);
    OutFileBox = Make(L"EDIT", L"", ES_READONLY | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, TabSheet1,
                      kOutFileBox);
    B_NovoArquivo = Make(L"BUTTON", L"New File", BS_PUSHBUTTON | WS_TABSTOP, 0, TabSheet1, kNewFile);
    B_AbrirArquivo = Make(L"BUTTON", L"Open File", BS_PUSHBUTTON | WS_TABSTOP, 0, TabSheet1, kOpenFile);
    B_C = Make(L"BUTTON", L"Codify File", BS_PUSHBUTTON | WS_TABSTOP, 0, TabSheet1, kCodify);
    B_D = Make(L"BUTTON", L"Decodify File", BS_PUSHBUTTON | WS_TABSTOP, 0, TabSheet1, kDecodify);

    // Languages tab: one choice of three, each button with its own name in
    // every language; the one in effect stays pressed, and a screen reader
    // hears "checked".
    B_English = Make(L"BUTTON", L"English", BS_RADIOBUTTON | BS_PUSHLIKE | WS_TABSTOP | WS_GROUP, 0, TabSheet2,
                     kEnglish);
    B_Espanol = Make(L"BUTTON", Wide("Español").c_str(), BS_RADIOBUTTON | BS_PUSHLIKE | WS_TABSTOP, 0, TabSheet2,
                     kSpanish);
    B_Portugues = Make(L"BUTTON", Wide("Português").c_str(), BS_RADIOBUTTON | BS_PUSHLIKE | WS_TABSTOP, 0,
                       TabSheet2, kPortuguese);

    // About tab: the link over the empty lower part of the picture; the
    // picture draws around it.
    UrlLabel1 = Make(L"STATIC", Wide(MakerDomain).c_str(), SS_OWNERDRAW | SS_NOTIFY | WS_TABSTOP, 0, TabSheet3,
                     kLink);
    Image1 = Make(L"STATIC", L"", SS_BITMAP | WS_CLIPSIBLINGS, 0, TabSheet3, kImage);
    // std::toupper on unsigned char in the default C locale changes ASCII letters only; other
    // bytes stay as they are.
    std::string caption = MakerDomain;
    std::transform(caption.begin(), caption.end(), caption.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    SetText(UrlLabel1, caption);
    ::SetWindowSubclass(UrlLabel1, LinkProc, 0, DWORD_PTR(this));

    // One focus order per tab, indexed by the tab's number; MoveFocus walks the one for the tab
    // shown.
    order_[0] = {PageControl1, InFileBox, OutFileBox, B_NovoArquivo, B_AbrirArquivo, B_C, B_D};
    order_[1] = {PageControl1, B_English, B_Espanol, B_Portugues};
    order_[2] = {PageControl1, UrlLabel1};

    // What a screen reader tells beyond the controls' own texts.
    Annotate(Image1, "Zanfo " + std::to_string(ReleaseYear), ROLE_SYSTEM_GRAPHIC);
    Annotate(UrlLabel1, caption, ROLE_SYSTEM_LINK, "http://" + MakerAddress);
    for (const ButtonKey& k : kButtonKeys) AnnotateShortcut(this->*k.button, k.name);

    // The four keys, wherever the focus is in the window.
    ACCEL keys[std::size(kButtonKeys)];
    // Each entry is Ctrl plus the letter as a virtual key, sending the button's id as a WM_COMMAND
    // with no control, which Handle accepts because l is 0.
    for (std::size_t i = 0; i < std::size(kButtonKeys); ++i)
        keys[i] = {FVIRTKEY | FCONTROL, WORD(kButtonKeys[i].key), WORD(kButtonKeys[i].id)};
    keys_ = ::CreateAcceleratorTableW(keys, int(std::size(keys)));

    // Each file button's caption and key in its tooltip.
    tips_ = ::CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0, 0,
                              window_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    // TTF_SUBCLASS lets the tooltip watch the mouse over each button itself; LPSTR_TEXTCALLBACKW
    // makes it ask through TTN_GETDISPINFOW each time, so the tip follows the current language.
    for (const ButtonKey& k : kButtonKeys) {
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = TabSheet1;
        tool.uId = UINT_PTR(this->*k.button);
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(tips_, TTM_ADDTOOLW, 0, LPARAM(&tool));
    }

    // The focus is always marked, whether the mouse or the keyboard moved it.
    ::SendMessageW(window_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL), 0);
    // The file page is shown first, and the language buttons reflect language_ as it stands before
    // any language is restored.
    ShowTab(0);
    MarkLanguage();
}

void TFP::UseDpi(UINT dpi)
{
    // Called at creation and on every WM_DPICHANGED: it rebuilds the fonts and pictures for the
    // new density, resizes the window and lays it out again.
    dpi_ = dpi;
    const auto S = [&](int pixels) { return Scale(pixels, dpi_); };
    Delete(reinterpret_cast<HGDIOBJ&>(font_));
    Delete(reinterpret_cast<HGDIOBJ&>(linkFont_));
    // The design's font, 8 points; where it is missing the system picks its nearest.
    font_ = MakeFont(L"MS Sans Serif", -MulDiv(8, int(dpi_), 72), FW_NORMAL, false);
    // The link's: Arial Black, 37 pixels high, underlined.
    linkFont_ = MakeFont(L"Arial Black", -S(37), FW_BLACK, true);
    // FALSE asks for no redraw; the moves in Layout repaint the controls.
    for (HWND control : {PageControl1, Label1, Label2, InFileBox, OutFileBox, B_NovoArquivo, B_AbrirArquivo, B_C, B_D,
                         B_English, B_Espanol, B_Portugues})
        ::SendMessageW(control, WM_SETFONT, WPARAM(font_), FALSE);
    ::SendMessageW(UrlLabel1, WM_SETFONT, WPARAM(linkFont_), FALSE);

    // Pictures at this density, left of the buttons' captions; the About
    // picture drawn twice as large from 1.5x on.
    struct Picture {
        HWND button;
        int resource;
        int size;
    };
    // 16-pixel design pictures for New and Open, 20-pixel ticks for Codify and Decodify, each
    // scaled to the density.
    for (const Picture& p : {Picture{B_NovoArquivo, IDP_NEW_FILE, 16}, Picture{B_AbrirArquivo, IDP_OPEN_FOLDER, 16},
                             Picture{B_C, IDP_TICK, 20}, Picture{B_D, IDP_TICK, 20}}) {
        BUTTON_IMAGELIST list{};
        list.himl = ::ImageList_Create(S(p.size), S(p.size), ILC_COLOR32, 1, 0);
        if (const HBITMAP picture = LoadPicture(p.resource, S(p.size), S(p.size))) {
            ::ImageList_Add(list.himl, picture, nullptr);
            ::DeleteObject(picture);
        }
        list.margin = {S(4), 0, 0, 0};
        list.uAlign = BUTTON_IMAGELIST_ALIGN_LEFT;
        // The list from the previous density is destroyed before the new one is set.
        DropPicture(p.button);
        ::SendMessageW(p.button, BCM_SETIMAGELIST, 0, LPARAM(&list));
    }
    // A bitmap with alpha is copied by the control, which hands its copy back.
    const HBITMAP about = LoadPicture(dpi_ >= 144 ? IDP_ABOUT_2X : IDP_ABOUT, S(679), S(145));
    // STM_SETIMAGE returns the control's previous bitmap. When the control had made its own copy,
    // that copy differs from about_ and is deleted here, and about_ is deleted below.
    const auto old = HBITMAP(::SendMessageW(Image1, STM_SETIMAGE, IMAGE_BITMAP, LPARAM(about)));
    if (old && old != about_) ::DeleteObject(old);
    Delete(reinterpret_cast<HGDIOBJ&>(about_));
    about_ = about;

    // The client area: 687 × 173 at 96 dpi.
    RECT frame{0, 0, S(687), S(173)};
    // AdjustWindowRectExForDpi turns the wanted client area into the outer size for this style and
    // density; FALSE means no menu.
    const DWORD style = DWORD(::GetWindowLongPtrW(window_, GWL_STYLE));
    const DWORD exStyle = DWORD(::GetWindowLongPtrW(window_, GWL_EXSTYLE));
    ::AdjustWindowRectExForDpi(&frame, style, FALSE, exStyle, dpi_);
    ::SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Layout();
}

// Places every control from design coordinates scaled to dpi_; it runs again whenever the density
// or a box's place changes.
void TFP::Layout()
{
    const auto S = [&](int pixels) { return Scale(pixels, dpi_); };
    ::MoveWindow(PageControl1, 0, 0, S(687), S(173), TRUE);
    // TCM_ADJUSTRECT with FALSE shrinks the tab control's rectangle to the display area under the
    // tabs, where the pages go.
    RECT display{0, 0, S(687), S(173)};
    ::SendMessageW(PageControl1, TCM_ADJUSTRECT, FALSE, LPARAM(&display));
    for (HWND page : {TabSheet1, TabSheet2, TabSheet3})
        ::MoveWindow(page, display.left, display.top, display.right - display.left, display.bottom - display.top,
                     TRUE);
    static constexpr Geometry kPlaces[] = {
        {&TFP::B_NovoArquivo, 5, 15, 150, 25}, {&TFP::B_AbrirArquivo, 177, 15, 150, 25},
        {&TFP::B_C, 349, 15, 150, 25},         {&TFP::B_D, 521, 15, 150, 25},
        {&TFP::B_English, 5, 15, 670, 25},     {&TFP::B_Espanol, 5, 60, 670, 25},
        {&TFP::B_Portugues, 5, 105, 670, 25},  {&TFP::Image1, 0, 0, 681, 145},
    };
    // The boxes and labels are left out of the table, because their places come from the language
    // through boxLeft_ and boxWidth_.
    for (const Geometry& g : kPlaces) ::MoveWindow(this->*g.control, S(g.left), S(g.top), S(g.width), S(g.height), TRUE);
    ::MoveWindow(InFileBox, S(boxLeft_[0]), S(60), S(boxWidth_[0]), S(21), TRUE);
    ::MoveWindow(OutFileBox, S(boxLeft_[1]), S(90), S(boxWidth_[1]), S(21), TRUE);
    // The labels come after the boxes, because each must end before its box's left edge.
    PlaceLabel(Label1, 65, boxLeft_[0]);
    PlaceLabel(Label2, 95, boxLeft_[1]);
    // The link sizes itself to its caption.
    const SIZE link = TextSize(UrlLabel1, linkFont_, Wide(TextOf(UrlLabel1)));
    ::SetWindowPos(UrlLabel1, HWND_TOP, S(224), S(95), link.cx, link.cy, SWP_NOACTIVATE);
}

// A label sized to its caption at its place, ending before `end` (its box's
// left edge): where the font at hand is wider than the design's, the label
// takes a smaller size rather than running into the box.
void TFP::PlaceLabel(HWND label, int top, int end)
{
    const auto S = [&](int pixels) { return Scale(pixels, dpi_); };
    // Each label has its own slot, so shrinking one label's font leaves the other and font_ alone.
    HFONT& own = labelFonts_[label == Label1 ? 0 : 1];
    Delete(reinterpret_cast<HGDIOBJ&>(own));
    const std::wstring caption = Wide(TextOf(label));
    HFONT font = font_;
    SIZE size = TextSize(label, font, caption);
    // The loop runs while the label's right edge, S(5) plus its width, reaches within S(2) of the
    // box's left edge, and the height is above S(6). Its first pass makes the label's own font at
    // the design height; each later pass goes one pixel smaller. At 96 dpi it starts at MulDiv(8,
    // 96, 72) = 11.
    for (int height = MulDiv(8, int(dpi_), 72); S(5) + size.cx >= S(end) - S(2) && height > S(6); --height) {
        Delete(reinterpret_cast<HGDIOBJ&>(own));
        own = MakeFont(L"MS Sans Serif", -height, FW_NORMAL, false);
        font = own;
        size = TextSize(label, font, caption);
    }
    ::SendMessageW(label, WM_SETFONT, WPARAM(font), FALSE);
    ::MoveWindow(label, S(5), S(top), size.cx, std::max<int>(size.cy, S(13)), TRUE);
}

void TFP::ShowTab(int tab)
{
    const HWND pages[] = {TabSheet1, TabSheet2, TabSheet3};
    ::SendMessageW(PageControl1, TCM_SETCURSEL, WPARAM(tab), 0);
    for (int i = 0; i < 3; ++i) ::ShowWindow(pages[i], i == tab ? SW_SHOW : SW_HIDE);
    // The focus never stays on a page that is no longer shown.
    const HWND focus = ::GetFocus();
    // Focus on a hidden page's control goes back to the tab control, which is always shown.
    if (focus && focus != PageControl1 && ::IsChild(window_, focus) && !::IsWindowVisible(focus))
        ::SetFocus(PageControl1);
}

// Called from the message loop before dispatch; true means the message was consumed and must not
// be dispatched.
bool TFP::Translate(MSG& msg)
{
    // Messages for other windows, or after the window is destroyed (window_ null), are left to the
    // loop.
    if (!window_ || (msg.hwnd != window_ && !::IsChild(window_, msg.hwnd))) return false;
    // Accelerators go first, so the Ctrl keys work even while a read-only box has the focus.
    if (::TranslateAcceleratorW(window_, keys_, &msg)) return true;
    // Alt and a button's underlined letter presses it, as in a dialog.
    if (msg.message == WM_SYSCHAR) {
        // Lower case on both sides, since AccessKeyOf returns lower case as well.
        const wchar_t pressed = wchar_t(::towlower(wint_t(msg.wParam)));
        for (const HWND button : {B_NovoArquivo, B_AbrirArquivo, B_C, B_D})
            if (::IsWindowVisible(button) && ::IsWindowEnabled(button) && AccessKeyOf(button) == pressed) {
                ::SetFocus(button);
                ::SendMessageW(button, BM_CLICK, 0, 0);
                return true;
            }
    }
    if (msg.message == WM_KEYDOWN) {
        // A negative GetKeyState value means the key is down.
        const bool control = ::GetKeyState(VK_CONTROL) < 0, shift = ::GetKeyState(VK_SHIFT) < 0;
        if (msg.wParam == VK_TAB && control) {
            const int tab = int(::SendMessageW(PageControl1, TCM_GETCURSEL, 0, 0));
            // Adding 2 modulo 3 steps back one tab: from tab 0, Ctrl+Shift+Tab gives (0 + 2) % 3 =
            // 2.
            ShowTab((tab + (shift ? 2 : 1)) % 3);
            return true;
        }
        // Tab with Alt held is left alone.
        if (msg.wParam == VK_TAB && ::GetKeyState(VK_MENU) >= 0) {
            MoveFocus(shift);
            return true;
        }
        // Enter presses the focused button, as Space does.
        if (msg.wParam == VK_RETURN) {
            const HWND focus = ::GetFocus();
            const int id = ::GetDlgCtrlID(focus);
            // Only the file and language buttons count; the link is handled next, and other
            // controls fall through to IsDialogMessageW.
            if ((id >= kNewFile && id <= kDecodify) || (id >= kEnglish && id <= kPortuguese)) {
                ::SendMessageW(focus, BM_CLICK, 0, 0);
                return true;
            }
            if (focus == UrlLabel1) {
                OpenLink();
                return true;
            }
        }
    }
    // Whatever is left (arrows among the radio buttons, Space) goes to the dialog manager.
    return ::IsDialogMessageW(window_, &msg);
}

void TFP::MoveFocus(bool back)
{
    const int tab = int(::SendMessageW(PageControl1, TCM_GETCURSEL, 0, 0));
    const std::vector<HWND>& order = order_[tab];
    const auto at = std::find(order.begin(), order.end(), ::GetFocus());
    // When the focus is outside the order, counting starts from index 0, the tab control.
    std::size_t i = at == order.end() ? 0 : std::size_t(at - order.begin());
    // The languages are one stop, as a group of radio buttons is: the one
    // chosen (the arrows move between them).
    const auto stop = [this](HWND control) {
        const bool language = control == B_English || control == B_Espanol || control == B_Portugues;
        return ::IsWindowEnabled(control) && ::IsWindowVisible(control) &&
               (!language || ::SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED);
    };
    // At most order.size() steps, so a full circle with no stop ends where it began. Example on
    // the Languages tab with Spanish chosen: from the tab control, forward skips English and stops
    // on Spanish.
    for (std::size_t step = 0; step < order.size(); ++step) {
        // Adding size - 1 modulo size is a step of -1 without going below zero.
        i = (i + (back ? order.size() - 1 : 1)) % order.size();
        if (stop(order[i])) break;
    }
    ::SetFocus(order[i]);
    // The whole path is selected, so it can be read or copied at once.
    if (order[i] == InFileBox || order[i] == OutFileBox) ::SendMessageW(order[i], EM_SETSEL, 0, -1);
}

// Serves both the main window and the pages, since both classes register it.
LRESULT CALLBACK TFP::Proc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    // Only the main window is created with `this` as its parameter; the pages are made with none,
    // which is why the lookup below uses the root window.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TFP*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(self));
    }
    // The pages belong to the window: their controls' messages go to it too.
    HWND top = ::GetAncestor(window, GA_ROOT);
    // Messages that arrive before WM_NCCREATE has stored the pointer find none and get default
    // handling.
    auto* self = reinterpret_cast<TFP*>(::GetWindowLongPtrW(top ? top : window, GWLP_USERDATA));
    if (!self) return ::DefWindowProcW(window, message, w, l);
    // No error leaves a window procedure: it would unwind through the system's frames.
    try {
        return self->Handle(window, message, w, l);
    } catch (const std::exception& error) {
        ShowErrorBox(self->window_, error.what());
    } catch (...) {
        ShowErrorBox(self->window_, "Unexpected error");
    }
    // After a caught error the message is reported as handled.
    return 0;
}

LRESULT TFP::Handle(HWND window, UINT message, WPARAM w, LPARAM l)
{
    switch (message) {
    case WM_COMMAND:
        // l == 0 covers accelerators, BN_CLICKED the push and radio buttons, and STN_CLICKED the
        // link, which has SS_NOTIFY.
        if (l == 0 || HIWORD(w) == BN_CLICKED || HIWORD(w) == STN_CLICKED) Command(LOWORD(w));
        return 0;
    case WM_NOTIFY: {
        const auto& header = *reinterpret_cast<const NMHDR*>(l);
        if (header.hwndFrom == PageControl1 && header.code == TCN_SELCHANGE)
            ShowTab(int(::SendMessageW(PageControl1, TCM_GETCURSEL, 0, 0)));
        if (header.hwndFrom == tips_ && header.code == TTN_GETDISPINFOW) {
            // The caption of the moment and the button's key.
            auto& tip = *reinterpret_cast<NMTTDISPINFOW*>(l);
            // Static, so the text is still alive when the tooltip reads lpszText after this
            // handler has returned.
            static std::wstring text;
            for (const ButtonKey& k : kButtonKeys)
                if (HWND(tip.hdr.idFrom) == this->*k.button)
                    text = Wide(TextOf(this->*k.button) + " (" + k.name + ")");
            tip.lpszText = text.data();
        }
        return 0;
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(l);
        // TRUE whatever control is drawn; only the link is owner-drawn.
        if (item.hwndItem == UrlLabel1) DrawLink(item);
        return TRUE;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: return Colour(HDC(w), HWND(l));
    case WM_ERASEBKGND: {
        RECT area;
        ::GetClientRect(window, &area);
        ::FillRect(HDC(w), &area, window == window_ ? background_ : page_);
        return TRUE;
    }
    case WM_DROPFILES:
        Dropped(HDROP(w));
        return 0;
    // The control that had the focus is saved when the window loses activation, and given back at
    // WM_SETFOCUS.
    case WM_ACTIVATE:
        // The focus comes back, after a dialog or another program, to the
        // control that had it, as in a dialog.
        if (window == window_ && LOWORD(w) == WA_INACTIVE) {
            const HWND focus = ::GetFocus();
            if (focus && ::IsChild(window_, focus)) lastFocus_ = focus;
        }
        // break, not return, so DefWindowProcW still does the default activation.
        break;
    case WM_SETFOCUS:
        if (window == window_) {
            ::SetFocus(lastFocus_ && ::IsWindowVisible(lastFocus_) ? lastFocus_ : PageControl1);
            return 0;
        }
        break;
    // The new density is in HIWORD(w). Only the suggested position is used; UseDpi has already set
    // the size.
    case WM_DPICHANGED: {
        UseDpi(HIWORD(w));
        const RECT& suggested = *reinterpret_cast<const RECT*>(l);
        ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        return 0;
    }
    case WM_CLOSE:
        // A run in progress has its own Cancel; the window stays till it ends.
        if (busy_) return 0;
        ::DestroyWindow(window_);
        return 0;
    // WM_DESTROY also arrives for the pages; only the main window's ends the loop. Clearing
    // window_ keeps the destructor from destroying it again and makes Translate let messages pass.
    case WM_DESTROY:
        if (window == window_) {
            window_ = nullptr;
            ::PostQuitMessage(0);
        }
        return 0;
    default: break;
    }
    return ::DefWindowProcW(window, message, w, l);
}

void TFP::Command(int id)
{
    switch (id) {
    case kNewFile: B_NovoArquivoClick(); break;
    case kOpenFile: B_AbrirArquivoClick(); break;
    case kCodify: B_CClick(); break;
    case kDecodify: B_DClick(); break;
    case kEnglish: SelectLanguage(Language::English); break;
    case kSpanish: SelectLanguage(Language::Spanish); break;
    case kPortuguese: SelectLanguage(Language::Portuguese); break;
    case kLink: OpenLink(); break;
    default: break;
    }
}

// The read-only boxes get the box colour; the other controls get the page colour with transparent
// text. The brush goes back as the result, as the WM_CTLCOLOR messages require.
LRESULT TFP::Colour(HDC dc, HWND control)
{
    if (control == InFileBox || control == OutFileBox) {
        ::SetTextColor(dc, kTextColour);
        ::SetBkColor(dc, kBoxColour);
        return LRESULT(box_);
    }
    ::SetTextColor(dc, kTextColour);
    ::SetBkColor(dc, kPageColour);
    ::SetBkMode(dc, TRANSPARENT);
    return LRESULT(page_);
}

// The link: the picture under it, its caption blue (black under the pointer),
// and the focus mark when it has the focus.
void TFP::DrawLink(const DRAWITEMSTRUCT& item)
{
    // The link's place in page coordinates; Image1 sits at 0, 0 on the page, so these are also the
    // picture's coordinates to copy from.
    RECT place;
    ::GetWindowRect(UrlLabel1, &place);
    ::MapWindowPoints(nullptr, TabSheet3, reinterpret_cast<POINT*>(&place), 2);
    // The piece of the About picture under the link is copied in first, so the link seems drawn on
    // the picture.
    const HDC pictureDc = ::CreateCompatibleDC(item.hDC);
    const HGDIOBJ oldPicture = ::SelectObject(pictureDc, about_);
    ::FillRect(item.hDC, &item.rcItem, box_);
    ::BitBlt(item.hDC, 0, 0, item.rcItem.right, item.rcItem.bottom, pictureDc, place.left, place.top, SRCCOPY);
    ::SelectObject(pictureDc, oldPicture);
    ::DeleteDC(pictureDc);
    const HGDIOBJ oldFont = ::SelectObject(item.hDC, linkFont_);
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, hovering_ ? kLinkActiveColour : kLinkColour);
    RECT text = item.rcItem;
    const std::wstring caption = Wide(TextOf(UrlLabel1));
    ::DrawTextW(item.hDC, caption.c_str(), int(caption.size()), &text, DT_SINGLELINE | DT_LEFT | DT_TOP | DT_NOPREFIX);
    ::SelectObject(item.hDC, oldFont);
    // The focus mark is drawn only when the link has the focus, which is why focus changes repaint
    // it.
    if (::GetFocus() == UrlLabel1) ::DrawFocusRect(item.hDC, &item.rcItem);
}

LRESULT CALLBACK TFP::LinkProc(HWND link, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR data)
{
    // `data` is the `this` pointer given to SetWindowSubclass in CreateControls.
    auto* self = reinterpret_cast<TFP*>(data);
    switch (message) {
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    case WM_MOUSEMOVE:
        // hovering_ makes the leave tracking start once for each entry of the pointer, and
        // TME_LEAVE then brings the WM_MOUSELEAVE that clears it.
        if (!self->hovering_) {
            self->hovering_ = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, link, 0};
            ::TrackMouseEvent(&track);
            ::InvalidateRect(link, nullptr, FALSE);
        }
        break;
    case WM_MOUSELEAVE:
        self->hovering_ = false;
        ::InvalidateRect(link, nullptr, FALSE);
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: ::InvalidateRect(link, nullptr, FALSE); break;
    case WM_KEYDOWN:
        // Space opens the link here; Enter is handled in Translate.
        if (w == VK_SPACE) {
            self->OpenLink();
            return 0;
        }
        break;
    // DLGC_BUTTON makes the dialog manager treat the link as a button.
    case WM_GETDLGCODE: return DLGC_BUTTON;
    // The subclass is removed as the link is destroyed.
    case WM_NCDESTROY: ::RemoveWindowSubclass(link, LinkProc, 0); break;
    default: break;
    }
    return ::DefSubclassProc(link, message, w, l);
}

// The maker's site, in the desktop's browser; what the shell makes of it is
// its own affair.
void TFP::OpenLink()
{
    ::ShellExecuteW(::GetDesktopWindow(), L"open", Wide("http://" + MakerAddress).c_str(), nullptr, nullptr,
                    SW_SHOWNORMAL);
}

void TFP::Dropped(HDROP drop)
{
    std::vector<std::string> paths;
    // Index 0xFFFFFFFF asks DragQueryFileW for the number of files.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // The first call gives the length without the terminator, hence + 1; the resize then drops
        // the terminator.
        std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(::DragQueryFileW(drop, i, path.data(), UINT(path.size())));
        paths.push_back(Narrow(path));
    }
    ::DragFinish(drop);
    // The drop handle is freed before this test, so drops refused while busy or not droppable
    // leave nothing behind.
    if (busy_ || !form::Form::Droppable(paths)) return;
    ::SetForegroundWindow(window_);
    Guard([&] {
        // The stored format is read again before each drop, new file and first argument, so the
        // form uses the latest choice.
        Form.format = form::StoredFormat(store_);
        Form.Drop(paths);
    });
}

void TFP::FormCreate()
{
    Guard([this] { RestoreLanguage(store_, *this); });
}

void TFP::FormShow()
{
    Form.format = form::StoredFormat(store_);
    Form.FirstArgument(arguments_);
}

void TFP::B_NovoArquivoClick()
{
    Guard([this] {
        Form.format = form::StoredFormat(store_);
        Form.NewFile();
    });
}
void TFP::B_AbrirArquivoClick() { Guard([this] { Form.OpenFile(); }); }

void TFP::B_CClick()
{
    // busy_ stays set while the run pumps messages through the progress window, so WM_CLOSE and
    // drops are refused until it ends.
    busy_ = true;
    Guard([this] { RunOperation(OperationKind::Codify, *this); });
    busy_ = false;
}

void TFP::B_DClick()
{
    busy_ = true;
    Guard([this] { RunOperation(OperationKind::Decodify, *this); });
    busy_ = false;
}

void TFP::SelectLanguage(Language language)
{
    // Whether or not applying the language succeeds, the buttons are marked again from language_.
    Guard([&] { zanfo::SelectLanguage(language, store_, *this); });
    MarkLanguage();
}

void TFP::MarkLanguage()
{
    ::SendMessageW(B_English, BM_SETCHECK, language_ == Language::English ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessageW(B_Espanol, BM_SETCHECK, language_ == Language::Spanish ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessageW(B_Portugues, BM_SETCHECK, language_ == Language::Portuguese ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Receives each translated text from the language code and puts it where it belongs.
void TFP::SetCaption(LanguageItem item, const std::string& text)
{
    // Tab captions are set in place through TCM_SETITEMW, which keeps the tab order as it is.
    const auto tab = [&](int index) {
        std::wstring caption = Wide(text);
        TCITEMW tabItem{};
        tabItem.mask = TCIF_TEXT;
        tabItem.pszText = caption.data();
        ::SendMessageW(PageControl1, TCM_SETITEMW, WPARAM(index), LPARAM(&tabItem));
    };
    using I = LanguageItem;
    switch (item) {
    case I::OpenDialog1:
    case I::OpenDialog2: Form.SetCaption(item, text); break;
    case I::TabSheet1: tab(0); break;
    case I::TabSheet2: tab(1); break;
    case I::TabSheet3: tab(2); break;
    // Each file button's caption gets its first letter as the Alt key.
    case I::B_NovoArquivo: SetText(B_NovoArquivo, WithAccessKey(text)); break;
    case I::B_AbrirArquivo: SetText(B_AbrirArquivo, WithAccessKey(text)); break;
    case I::B_C: SetText(B_C, WithAccessKey(text)); break;
    case I::B_D: SetText(B_D, WithAccessKey(text)); break;
    // A new label text resizes the label and also renames its box for screen readers.
    case I::Label1:
        SetText(Label1, text);
        PlaceLabel(Label1, 65, boxLeft_[0]);
        Annotate(InFileBox, text);
        break;
    case I::Label2:
        SetText(Label2, text);
        PlaceLabel(Label2, 95, boxLeft_[1]);
        Annotate(OutFileBox, text);
        break;
    // The boxes take no caption; their places come through SetLeft and SetWidth.
    case I::InFileBox:
    case I::OutFileBox: break;
    }
}

void TFP::SetLeft(LanguageItem item, int left)
{
    // Any item other than InFileBox updates the output box's slot.
    const int i = item == LanguageItem::InFileBox ? 0 : 1;
    boxLeft_[i] = left;
    Layout();
}

void TFP::SetWidth(LanguageItem item, int width)
{
    const int i = item == LanguageItem::InFileBox ? 0 : 1;
    boxWidth_[i] = width;
    Layout();
}

void TFP::LanguageApplied(Language language)
{
    // language_ drives MarkLanguage; invalidating with erasing repaints every page in the new
    // texts.
    language_ = language;
    currentLanguage = language;
    MarkLanguage();
    ::InvalidateRect(window_, nullptr, TRUE);
}

void TFP::SetFileBoxes(const std::string& in, const std::string& out)
{
    SetText(InFileBox, in);
    SetText(OutFileBox, out);
}

void TFP::Focus(form::Button button)
{
    const HWND buttons[] = {B_NovoArquivo, B_AbrirArquivo, B_C, B_D};
    // form::Button's values index this array, so they must run 0 to 3 in the order New, Open,
    // Codify, Decodify.
    const HWND target = buttons[static_cast<int>(button)];
    if (::IsWindowVisible(target)) ::SetFocus(target);
}

std::optional<std::string> TFP::RunDialog(const form::OpenDialog& dialog) { return win::RunOpenDialog(window_, dialog); }

void TFP::ShowInformation(const std::string& text) { ShowInformationBox(window_, text); }

std::string TFP::InFileName() { return TextOf(InFileBox); }
std::string TFP::OutFileName() { return TextOf(OutFileBox); }

void TFP::FocusOutFileBox()
{
    // The selection is made even when the box is hidden, so it is there once the box is shown.
    if (::IsWindowVisible(OutFileBox)) ::SetFocus(OutFileBox);
    ::SendMessageW(OutFileBox, EM_SETSEL, 0, -1);
}

void TFP::ClearFileBoxes() { SetFileBoxes({}, {}); }

std::string TFP::Text(MessageId id) { return MessageTexts[id]; }
std::string TFP::Text(NoteId id) { return NoteTexts[id]; }

void TFP::ShowMessage(const std::string& text, const std::string& detail) { ShowPlainMessageBox(window_, text, detail); }

std::optional<std::string> TFP::AskPassword(const std::string& prompt, PasswordFor use)
{
    const bool protecting = use == PasswordFor::Protecting;
    // A people list from an earlier question never carries over to this one.
    people_.reset();
    for (;;) {
        TypedPassword typed;
        // With no choice stored, the box offers both and waits for one.
        std::optional<jobs::Format> format;
        // Only protecting offers the choice of format; StoredFormatChoice may hold nothing, and
        // then the box waits for the user to pick.
        if (protecting) format = form::StoredFormatChoice(store_);
        const bool stored = format.has_value();
        // `was` holds the format offered at first, to tell below whether the user changed it.
        const jobs::Format was = format.value_or(jobs::Format::Classic);
        bool forPeople = false;
        // The strength rating and the format choice appear only when protecting; any character is
        // taken when opening a modern file; there is no confirmation line and no Recycle Bin check
        // box.
        if (!win::AskPassword(window_, prompt, protecting, PasswordCodePage(), typed, protecting ? &format : nullptr,
                              use == PasswordFor::OpeningModern, false, nullptr, protecting ? &forPeople : nullptr))
            return std::nullopt;
        // The people box answers in place of a password: its list goes to people_, the format
        // becomes Age, and an empty string is returned.
        if (forPeople) {
            // Cancel in the people box goes back to the password.
            people_ = win::AskPeople(window_, store_);
            if (!people_) continue;
            chosen_ = jobs::Format::Age;
            return std::string();
        }
        if (protecting && format) {
            chosen_ = *format;
            // Remembered beside the language; a store that fails costs only that.
            if (!stored || *format != was) try {
                    form::StoreFormat(store_, *format);
                } catch (const std::exception&) {
                }
        }
        // The typed bytes are copied out into an ordinary std::string for the caller.
        return std::string(typed.View());
    }
}

// An empty text puts the run's title back, as Progress::Say does for empty text.
void TFP::Deriving(const std::string& title, bool started) { progress_.Say(started ? title : std::string()); }

const CodePage& TFP::PasswordCodePage()
{
    // When the system's code page has no table, the password box uses Windows-1252.
    const CodePage* page = CodePage::Find(SystemCodePage());
    return page ? *page : CodePage::Windows1252();
}

unsigned TFP::Threads() { return AvailableThreads(); }

bool TFP::ReplaceForGood(const std::string& fullPath)
{
    std::string question = NoteTexts[AskReplaceForGood];
    // Only the first "%1" is replaced, with the quoted full path.
    if (const auto at = question.find("%1"); at != std::string::npos) question.replace(at, 2, QuotedName(fullPath));
    return AskYesNo(window_, question);
}

bool TFP::ProtectWithEmptyPassword() { return AskYesNo(window_, NoteTexts[AskEmptyPassword]); }

// Progress shows its window only after half a second, so short runs never show it.
void TFP::RunStarted(const std::string& title, std::uint64_t total) { progress_.Start(title, total); }

}  // namespace zanfo::win
