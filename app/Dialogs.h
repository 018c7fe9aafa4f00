#pragma once
#include <QDialog>
#include <QString>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;

namespace zanfo {

// The information box: the information icon, the platform's caption for it, OK.
void ShowInformationBox(QWidget* parent, const QString& text);

// The plain message box: no icon, captioned with the application's title, OK;
// `detail`, when given, is a smaller line under the text.
void ShowPlainMessageBox(QWidget* parent, const QString& text, const QString& detail = {});

// A question with Yes and No, No the default (and the answer to Escape or
// closing); true for Yes.
bool AskYesNo(QWidget* parent, const QString& text);

// The password box: caption "Zanfo", the prompt, one unmasked line of at most
// 255 characters that only takes what Windows-1252 can carry (a line under it
// says why when a character is refused), OK and Cancel. To assistive
// technology the line is a password field. With `rateStrength` (for a file
// about to be protected), a strength bar, a verdict and the time to guess
// under the line follow what is typed; they inform and never block.
class PasswordBox final : public QDialog {
    Q_OBJECT
public:
    PasswordBox(QWidget* parent, const QString& prompt, bool rateStrength = false);
    // The typed text after OK; nothing after Cancel, Escape or closing.
    static std::optional<QString> Ask(QWidget* parent, const QString& prompt, bool rateStrength = false);

private:
    void RateStrength(const QString& typed);

    QLineEdit* edit_;
    QLabel* refused_;
    QProgressBar* strengthBar_ = nullptr;
    QLabel* verdict_ = nullptr;
    QLabel* time_ = nullptr;
};

}  // namespace zanfo
