#pragma once
#include <QDialog>
#include <QPointer>
#include <QString>
#include <optional>

#include "form/PasswordRules.h"
#include "jobs/Format.h"

class QAbstractButton;
class QCheckBox;
class QPushButton;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace zanfo {

class StrengthRater;
struct Strength;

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
// under the line follow what is typed; they inform and never block. With
// `format` too, the choice of the two formats comes under them, `*format`
// chosen at first (neither where it holds nothing: OK waits for a choice) and
// the user's choice after OK: the modern format takes a password of any
// characters, and the strength is priced by the format.
class PasswordBox final : public QDialog {
    Q_OBJECT
public:
    // `anyCharacter`: a box with no choice takes any character (opening a
    // modern file).
    // `confirm`: a second line that must agree (a new password for many files).
    // `trashOriginals`: the offer to move each original to the Trash once its
    // protected copy is checked, as it holds at first and as the user left it.
    // `forPeople`: the offer to protect for people's keys instead ("For
    // people's keys…", beside the suggestion), which ends the box as OK
    // does, with an empty line, and sets it.
    PasswordBox(QWidget* parent, const QString& prompt, bool rateStrength = false,
                std::optional<jobs::Format>* format = nullptr, bool anyCharacter = false, bool confirm = false,
                bool* trashOriginals = nullptr, bool* forPeople = nullptr);
    // The typed text after OK; nothing after Cancel, Escape or closing.
    static std::optional<QString> Ask(QWidget* parent, const QString& prompt, bool rateStrength = false,
                                      std::optional<jobs::Format>* format = nullptr, bool anyCharacter = false,
                                      bool confirm = false, bool* trashOriginals = nullptr, bool* forPeople = nullptr);

private:
    void RateStrength(const QString& typed);
    void ShowStrength(const Strength& strength);
    // The format chosen changed: what the line may hold, and what it costs to guess.
    void FormatChosen();
    // Says which character the password cannot hold, on as many lines as it takes.
    void ShowRefused(const QString& text);
    // A typed character refused: said, and alerted to a screen reader.
    void Refuse(const QString& character);
    std::optional<jobs::Format> Chosen() const;
    bool anyCharacter_ = false;
    form::PasswordVerdict judged_;

    QLineEdit* edit_;
    QLineEdit* confirm_ = nullptr;
    QLabel* mismatch_ = nullptr;
    QLabel* refused_;
    QAbstractButton* modern_ = nullptr;
    QAbstractButton* classic_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* suggest_ = nullptr;
    QPushButton* people_ = nullptr;
    QCheckBox* trash_ = nullptr;
    QLabel* keepIt_ = nullptr;
    QProgressBar* strengthBar_ = nullptr;
    QLabel* verdict_ = nullptr;
    QLabel* time_ = nullptr;
    StrengthRater* rater_ = nullptr;
};

}  // namespace zanfo
