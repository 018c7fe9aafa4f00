#pragma once
#include <QStringList>
#include <QPointer>
#include <QElapsedTimer>
#include <QWidget>
#include <memory>

#include "OpenDialog.h"
#include "SkinData.h"
#include "ToolkitTexts.h"
#include "crypto/Blowfish.h"
#include "crypto/Sha1.h"
#include "lang/ApplyLanguage.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace zanfo {

class LanguageStore;
class TUrlLabel;
class WindowHost;

// The main window: the File, Languages and About tabs. Its fields keep the
// names of the window's design, and each control has its name as objectName.
class TFP final : public QWidget, public LanguageTarget, private form::FormView {
    Q_OBJECT
public:
    // Creates every control, then restores the stored language (FormCreate).
    // `arguments` is the command line, the program's own name first.
    TFP(const QStringList& arguments, LanguageStore& store, QWidget* parent = nullptr);
    ~TFP() override;

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QLabel* Label1;
    QLabel* Label2;
    QLineEdit* InFileBox;
    QLineEdit* OutFileBox;
    QPushButton* B_English;
    QPushButton* B_Espanol;
    QPushButton* B_Portugues;
    form::Form Form;  // the window's rules, as every window has them
    OpenDialog& OpenDialog1 = Form.OpenDialog1;
    OpenDialog& OpenDialog2 = Form.OpenDialog2;
    TDCP_sha1 DCP_sha11;
    TDCP_blowfish DCP_blowfish1;
    QPushButton* B_NovoArquivo;
    QPushButton* B_AbrirArquivo;
    QPushButton* B_C;
    QPushButton* B_D;
    QLabel* Image1;
    TUrlLabel* UrlLabel1;
    TSkinData SkinData1;

    // Puts another file dialog in place of the real one.
    void SetDialogRunner(DialogRunner runner) { dialogRunner_ = std::move(runner); }
    // How long Codify or Decodify runs before the progress dialog shows (500 ms).
    void SetProgressDelay(int ms);

    void SetCaption(LanguageItem item, const std::string& text) override;
    void SetLeft(LanguageItem item, int left) override;
    void SetWidth(LanguageItem item, int width) override;
    // Qt's own texts follow, and the button of the language in effect is marked.
    void LanguageApplied(Language language) override;

    // The window's own events: created (the stored language), first shown (the
    // first argument).
    void FormCreate();
    void FormShow();

private slots:
    // The buttons' click handlers.
    void B_NovoArquivoClick();
    void B_AbrirArquivoClick();
    void B_CClick();
    void B_DClick();
    void B_EnglishClick();
    void B_EspanolClick();
    void B_PortuguesClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // What the form's rules ask of the window.
    void SetFileBoxes(const std::string& in, const std::string& out) override;
    void Focus(form::Button button) override;
    void TakeFocus();
    std::optional<std::string> RunDialog(const OpenDialog& dialog) override;
    void ShowInformation(const std::string& text) override;

    void CreateControls();
    void SelectLanguage(Language language);
    // Marks the button of the language in effect as checked, and only it.
    void MarkLanguage();
    // Shows or hides the sign that a drop is welcome.
    void ShowDropWelcome(bool welcome);

    QStringList arguments_;
    LanguageStore& store_;
    DialogRunner dialogRunner_ = RunFileDialog;
    // The button that was to have the focus after a dialog, and since when:
    // asked for again should the window manager leave the focus with nobody.
    QPointer<QPushButton> pendingFocus_;
    QElapsedTimer pendingSince_;
    std::unique_ptr<WindowHost> host_;
    ToolkitTexts toolkitTexts_;
    Language language_ = Language::English;
    bool shown_ = false;
};

}  // namespace zanfo
