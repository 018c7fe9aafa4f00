#pragma once
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

#include "Dialogs.h"
#include "crypto/Blowfish.h"
#include "crypto/Sha1.h"
#include "form/Form.h"
#include "jobs/Operation.h"
#include "lang/LanguageChoice.h"

namespace zanfo::win {

// The main window on Windows (the Linux window's TFP, in Win32): the File,
// Languages and About tabs, their controls named after the window's fields,
// the form's rules, and the operations of the jobs.
class TFP final : private form::FormView, private OperationHost, public LanguageTarget {
public:
    TFP(std::vector<std::string> arguments, LanguageStore& store);
    ~TFP() override;
    TFP(const TFP&) = delete;
    TFP& operator=(const TFP&) = delete;

    // Creates the window and every control, then restores the stored language
    // (FormCreate); shows it, centred, and takes the first argument (FormShow).
    bool Create(int show);
    HWND Handle() const { return window_; }
    // Handles a message of the program's loop when it is the window's keys:
    // Ctrl+N/O/E/D, Tab and Shift+Tab in the window's order, Ctrl+Tab between
    // the tabs, Enter on a focused button. False leaves it to the loop.
    bool Translate(MSG& msg);

    // The window's controls, named as on Linux.
    HWND PageControl1 = nullptr;
    HWND TabSheet1 = nullptr, TabSheet2 = nullptr, TabSheet3 = nullptr;
    HWND Label1 = nullptr, Label2 = nullptr, InFileBox = nullptr, OutFileBox = nullptr;
    HWND B_English = nullptr, B_Espanol = nullptr, B_Portugues = nullptr;
    HWND B_NovoArquivo = nullptr, B_AbrirArquivo = nullptr, B_C = nullptr, B_D = nullptr;
    HWND Image1 = nullptr, UrlLabel1 = nullptr;
    TDCP_sha1 DCP_sha11;
    TDCP_blowfish DCP_blowfish1;
    form::Form Form;

    void SetCaption(LanguageItem item, const std::string& text) override;
    void SetLeft(LanguageItem item, int left) override;
    void SetWidth(LanguageItem item, int width) override;
    void LanguageApplied(Language language) override;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK LinkProc(HWND link, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR self);
    LRESULT Handle(HWND window, UINT message, WPARAM w, LPARAM l);
    void CreateControls();
    // Fonts, pictures, places and sizes at the window's pixel density.
    void UseDpi(UINT dpi);
    void Layout();
    void PlaceLabel(HWND label, int top, int end);
    void ShowTab(int tab);
    void Command(int id);
    LRESULT Colour(HDC dc, HWND control);
    void DrawLink(const DRAWITEMSTRUCT& item);
    void OpenLink();
    void Dropped(HDROP drop);
    void MoveFocus(bool back);
    void MarkLanguage();
    template <typename Run>
    void Guard(Run run);

    void FormCreate();
    void FormShow();
    void B_NovoArquivoClick();
    void B_AbrirArquivoClick();
    void B_CClick();
    void B_DClick();
    void SelectLanguage(Language language);

    // form::FormView
    void SetFileBoxes(const std::string& in, const std::string& out) override;
    void Focus(form::Button button) override;
    std::optional<std::string> RunDialog(const form::OpenDialog& dialog) override;
    void ShowInformation(const std::string& text) override;

    // OperationHost
    std::string InFileName() override;
    std::string OutFileName() override;
    void FocusOutFileBox() override;
    void ClearFileBoxes() override;
    std::string Text(MessageId id) override;
    std::string Text(NoteId id) override;
    void ShowMessage(const std::string& text, const std::string& detail) override;
    std::optional<std::string> AskPassword(const std::string& prompt, PasswordFor use) override;
    jobs::Format CodifyFormat() override { return chosen_; }
    // The people the password box's "For people's keys…" chose, in the people box.
    std::optional<std::string> PeoplesKeys() override { return people_; }
    // A hardware key's plugin asks in the window's boxes.
    plugin::PluginUi* Plugins() override
    {
        plugins_.SetOwner(window_);
        return &plugins_;
    }
    void Deriving(const std::string& title, bool started) override;
    const CodePage& PasswordCodePage() override;
    TDCP_blockcipher& Cipher() override { return DCP_blowfish1; }
    std::unique_ptr<TDCP_blockcipher> NewCipher() override { return std::make_unique<TDCP_blowfish>(); }
    unsigned Threads() override;
    bool TrashReplaced() override { return true; }
    bool ReplaceForGood(const std::string& fullPath) override;
    bool ProtectWithEmptyPassword() override;
    // The key file of a file for people's keys, picked in the file dialog,
    // and kept for the next time.
    std::optional<std::string> AskKeyFile() override
    {
        return RunDialog(form::KeyFileDialog(store_, Text(NoteChooseKeyFile)));
    }
    void KeyFileOpened(const std::string& path) override { form::StoreKeyFile(store_, path); }
    void RunStarted(const std::string& title, std::uint64_t total) override;
    void Progress(std::uint64_t done) override { progress_.Update(done); }
    void RunEnded() override { progress_.Finish(); }

    std::vector<std::string> arguments_;
    LanguageStore& store_;
    jobs::Format chosen_ = jobs::Format::Classic;  // the format Codify's box chose
    std::optional<std::string> people_;            // or the people it chose, for their keys
    win::PluginDialogs plugins_{nullptr};
    Language language_ = Language::English;
    HWND window_ = nullptr, tips_ = nullptr;
    HWND lastFocus_ = nullptr;  // the control with the focus when the window was last left
    std::vector<HWND> order_[3];  // each tab's controls in the order Tab visits them
    HFONT font_ = nullptr, linkFont_ = nullptr, labelFonts_[2] = {};
    HBRUSH background_ = nullptr, page_ = nullptr, box_ = nullptr;
    HBITMAP about_ = nullptr;
    HACCEL keys_ = nullptr;
    UINT dpi_ = 96;
    bool hovering_ = false, busy_ = false;
    win::Progress progress_{nullptr};
    // Where each box stands, in pixels at 96 dpi, as the language puts them.
    int boxLeft_[2] = {65, 65}, boxWidth_[2] = {605, 605};
};

}  // namespace zanfo::win
