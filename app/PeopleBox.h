#pragma once
#include <QDialog>
#include <functional>
#include <optional>
#include <string>

#include "form/Form.h"
#include "lang/LanguageChoice.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zanfo {

// The people box: Codify for people's keys. The list of people the user
// keeps (one a line, a name and a public key), checked as it is typed, with
// a file of public keys to read into it and a way to make the user's own key;
// OK takes a list that holds keys and no line that is none, and keeps it for
// the next time. File dialogs are `runDialog`'s (which tests answer).
class PeopleBox final : public QDialog {
    Q_OBJECT
public:
    using DialogRunner = std::function<std::optional<std::string>(const form::OpenDialog&)>;
    PeopleBox(QWidget* parent, LanguageStore& store, DialogRunner runDialog);
    // The list after OK; nothing after Cancel, Escape or closing.
    static std::optional<std::string> Ask(QWidget* parent, LanguageStore& store, DialogRunner runDialog);

private:
    void Check();
    void ReadFile();
    void MakeKey();
    void Add(const std::string& lines);

    LanguageStore& store_;
    DialogRunner runDialog_;
    QPlainTextEdit* list_;
    QLabel* status_;
    QPushButton* ok_;
};

}  // namespace zanfo
