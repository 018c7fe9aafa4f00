#include "BatchFlow.h"

#include <windows.h>
#include <commctrl.h>

#include <chrono>

#include "Dialogs.h"
#include "Win32.h"
#include "base/Quote.h"
#include "crypto/Blowfish.h"
#include "files/Platform.h"
#include "form/BatchFlow.h"
#include "form/BatchTexts.h"
#include "form/Form.h"
#include "format/CodePage.h"
#include "jobs/Batch.h"
#include "lang/EnvironmentLanguage.h"
#include "lang/LanguageChoice.h"
#include "lang/MessageTexts.h"

namespace zanfo::win {
namespace {

// The stored language, for the texts and the dialogs' own words.
class StoredLanguage final : public LanguageTarget {
public:
    void SetCaption(LanguageItem, const std::string&) override {}
    void SetLeft(LanguageItem, int) override {}
    void SetWidth(LanguageItem, int) override {}
    void LanguageApplied(Language language) override { currentLanguage = language; }
};

std::string Said(NoteId note, const std::string& value)
{
    std::string text = NoteTexts[note];
    if (const auto at = text.find("%1"); at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string FileName(const std::string& path)
{
    const auto slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The flow's questions in the Win32 dialogs: the Recycle Bin for an earlier
// file, the question when it cannot go there, one progress window over the run.
class Host final : public form::BatchQuestions {
public:
    Host(bool protect, LanguageStore& store) : protect_(protect), store_(store), progress_(nullptr) {}
    ReplaceRule Replacing() override
    {
        ReplaceRule rule;
        rule.toTrash = true;
        rule.forGood = [](const std::string& path) {
            return win::AskYesNo(nullptr, Said(AskReplaceForGood, QuotedName(path)));
        };
        return rule;
    }
    unsigned Threads() override { return AvailableThreads(); }
    std::unique_ptr<TDCP_blockcipher> NewCipher() override { return std::make_unique<TDCP_blowfish>(); }
    void FileStarted(std::size_t number, std::size_t count, const std::string& input) override
    {
        label_.FileStarted(number, count);
        title_ = label_.Text(Said(protect_ ? NoteCodifying : NoteDecodifying, QuotedName(FileName(input))));
        input_ = input;
    }
    // One window over the whole run, its label the file in progress and the
    // count, kept while the file's key is derived.
    void RunStarted(const std::string&, std::uint64_t total) override { progress_.Next(title_, total); }
    void Progress(std::uint64_t done) override { progress_.Update(done); }
    void Deriving(bool started) override
    {
        progress_.Say(started ? label_.Text(Said(NoteDeriving, QuotedName(FileName(input_)))) : std::string());
    }
    void RunOver() override { progress_.Finish(); }

    // The outputs that stand there: Replace, Skip them (the default), or
    // Cancel; where not every name is in the text, one more button shows them
    // all and leaves the question standing.
    Existing AskExisting(const std::string& text, const std::vector<std::string>& names) override
    {
        const std::wstring content = Wide(text);
        std::string all;
        if (names.size() > form::kBatchNamesShown) {
            for (const std::string& name : names) {
                if (!all.empty()) all += '\n';
                all += QuotedName(name);
            }
        }
        const std::wstring replace = Wide(NoteTexts[BatchReplace]), skip = Wide(NoteTexts[BatchSkip]);
        const std::wstring showAll = Wide(Said(BatchShowAll, std::to_string(names.size())));
        constexpr int kReplace = 100, kSkip = 101, kShowAll = 102;
        const TASKDIALOG_BUTTON buttons[] = {{kReplace, replace.c_str()}, {kSkip, skip.c_str()}, {kShowAll, showAll.c_str()}};
        TASKDIALOGCONFIG config{};
        config.cbSize = sizeof config;
        config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
        config.dwCommonButtons = TDCBF_CANCEL_BUTTON;
        config.pszWindowTitle = L"Zanfo";
        config.pszMainIcon = TD_WARNING_ICON;
        config.pszContent = content.c_str();
        config.pButtons = buttons;
        config.cButtons = UINT(std::size(buttons)) - (all.empty() ? 1 : 0);
        config.nDefaultButton = kSkip;
        config.pfCallback = [](HWND box, UINT notification, WPARAM button, LPARAM, LONG_PTR list) -> HRESULT {
            if (notification != TDN_BUTTON_CLICKED || button != kShowAll) return S_OK;
            ShowLongText(box, *reinterpret_cast<const std::string*>(list));
            return S_FALSE;  // the question stays
        };
        config.lpCallbackData = LONG_PTR(&all);
        int pressed = IDCANCEL;
        if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return Existing::Cancel;
        if (pressed == kReplace) return Existing::Replace;
        return pressed == kSkip ? Existing::Skip : Existing::Cancel;
    }
    bool AskPassword(const std::string& prompt, bool protect, std::optional<jobs::Format>* format,
                     bool* trashOriginals, PasswordText& typed) override
    {
        const CodePage* system = CodePage::Find(SystemCodePage());
        people_.reset();
        for (;;) {
            bool forPeople = false;
            if (!win::AskPassword(nullptr, prompt, protect, system ? *system : CodePage::Windows1252(), typed, format,
                                  !protect, protect, trashOriginals, protect ? &forPeople : nullptr))
                return false;
            if (!forPeople) return true;
            // Cancel in the people box goes back to the password.
            people_ = win::AskPeople(nullptr, store_);
            if (people_) return true;
        }
    }
    std::optional<std::string> PeoplesKeys() override { return people_; }
    plugin::PluginUi* Plugins() override { return &plugins_; }
    bool AskYesNo(const std::string& question) override { return win::AskYesNo(nullptr, question); }
    std::optional<std::string> RunDialog(const form::OpenDialog& dialog) override
    {
        return win::RunOpenDialog(nullptr, dialog);
    }
    void Tell(const std::string& text, const std::string& details) override { ShowPlainMessageBox(nullptr, text, details); }
    // The summary and its question in one box: Yes or No, No by default.
    bool TellAndAsk(const std::string& text, const std::string& details, const std::string& question) override
    {
        const std::string all = text + (details.empty() ? "" : "\n\n" + details) + "\n\n" + question;
        return ::MessageBoxW(nullptr, Wide(all).c_str(), L"Zanfo", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
    }

private:
    bool protect_;
    LanguageStore& store_;
    std::optional<std::string> people_;
    win::PluginDialogs plugins_{nullptr};
    win::Progress progress_;
    form::BatchLabel label_;
    std::string title_, input_;
};

// The gathering run's window: a message-only window that takes the files of
// the runs started after it, as UTF-8 names each ended by a zero byte.
constexpr wchar_t kGatherClass[] = L"ZanfoGathersASelection";

struct Gathering {
    std::vector<std::string>* files;
    std::chrono::steady_clock::time_point last;
};

LRESULT CALLBACK GatherProc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_COPYDATA) {
        auto* gathering = reinterpret_cast<Gathering*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(l);
        if (!gathering || !data || data->dwData != 1) return FALSE;
        const char* bytes = static_cast<const char*>(data->lpData);
        std::string name;
        for (DWORD k = 0; k < data->cbData; ++k) {
            if (bytes[k]) {
                name += bytes[k];
            } else if (!name.empty()) {
                gathering->files->push_back(std::move(name));
                name.clear();
            }
        }
        gathering->last = std::chrono::steady_clock::now();
        return TRUE;
    }
    return ::DefWindowProcW(window, message, w, l);
}

}  // namespace

std::optional<std::vector<std::string>> GatherSelection(jobs::Direction direction, std::vector<std::string> paths)
{
    using namespace std::chrono;
    // Each run's names are its own folder's: made whole here, before they go
    // to the run that gathers them (two a.txt in two folders are two files).
    for (std::string& path : paths) {
        const std::wstring wide = Wide(path);
        const DWORD size = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
        std::wstring full(size, L'\0');
        const DWORD n = size ? ::GetFullPathNameW(wide.c_str(), size, full.data(), nullptr) : 0;
        if (n > 0 && n < size) path = Narrow(full.substr(0, n));
    }
    const std::wstring title = direction == jobs::Direction::Codify ? L"protect" : L"unprotect";
    // One gathering at a time in this session, for each direction.
    const HANDLE mutex = ::CreateMutexW(nullptr, FALSE, (L"Local\\ZanfoGathers-" + title).c_str());
    if (mutex && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        std::string payload;
        for (const std::string& path : paths) payload.append(path).push_back('\0');
        COPYDATASTRUCT data{1, DWORD(payload.size()), payload.data()};
        // The first run may not have made its window yet.
        for (const auto end = steady_clock::now() + seconds(2); steady_clock::now() < end; ::Sleep(20)) {
            const HWND gatherer = ::FindWindowExW(HWND_MESSAGE, nullptr, kGatherClass, title.c_str());
            DWORD_PTR taken = FALSE;
            if (gatherer && ::SendMessageTimeoutW(gatherer, WM_COPYDATA, 0, LPARAM(&data), SMTO_ABORTIFHUNG, 2000, &taken) &&
                taken) {
                ::CloseHandle(mutex);
                return std::nullopt;
            }
        }
        ::CloseHandle(mutex);  // not taken: this run is its own
        return paths;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = GatherProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kGatherClass;
    ::RegisterClassExW(&windowClass);
    Gathering gathering{&paths, steady_clock::now()};
    const HWND window = ::CreateWindowExW(0, kGatherClass, title.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    if (window) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(&gathering));
        // Explorer starts the runs one after another: until none has come for a moment.
        const milliseconds quiet(600), longest(10000);
        const auto start = steady_clock::now();
        for (;;) {
            const auto now = steady_clock::now();
            if (now - gathering.last >= quiet || now - start >= longest) break;
            const auto wait = duration_cast<milliseconds>(quiet - (now - gathering.last)).count();
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(wait), QS_ALLINPUT);
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
        }
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);  // late ones are refused, and run their own
        ::DestroyWindow(window);
    }
    if (mutex) ::CloseHandle(mutex);
    return paths;
}

int RunBatchFlow(jobs::Direction direction, const std::vector<std::string>& paths, LanguageStore& store)
{
    // The language chosen in the window; before any choice, the desktop's.
    StoredLanguage language;
    RestoreLanguageOr(store, language, EnvironmentLanguage());
    const CodePage* system = CodePage::Find(SystemCodePage());
    Host host(direction == jobs::Direction::Codify, store);
    return form::RunBatchFlow(direction, paths, store, host, system ? *system : CodePage::Windows1252());
}

}  // namespace zanfo::win
