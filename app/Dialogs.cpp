#include "Dialogs.h"

#include <QApplication>
#include <algorithm>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>

#include "ToolkitTexts.h"
#include "codec/Windows1252.h"

namespace zanfo {
namespace {

// Takes a text only when every character has a Windows-1252 byte: the password's
// bytes are hashed in that code page, as the Windows builds do.
class Windows1252Validator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        for (const char32_t c : input.toUcs4())
            if (!ToWindows1252(c)) return Invalid;
        return Acceptable;
    }
};

void ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
             const QString& detail = {})
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(icon == QMessageBox::Information ? QStringLiteral("InformationBox")
                                                       : QStringLiteral("MessageBox"));
    box.setInformativeText(detail);
    box.exec();
}

}  // namespace

void ShowInformationBox(QWidget* parent, const QString& text)
{
    ShowBox(parent, QMessageBox::Information, ToolkitTexts::InformationCaption(), text);
}

void ShowPlainMessageBox(QWidget* parent, const QString& text, const QString& detail)
{
    ShowBox(parent, QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, detail);
}

bool AskYesNo(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(QStringLiteral("QuestionBox"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

PasswordBox::PasswordBox(QWidget* parent, const QString& prompt) : QDialog(parent)
{
    setObjectName(QStringLiteral("PasswordBox"));
    setWindowTitle(QStringLiteral("Zanfo"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* label = new QLabel(prompt, this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("PasswordEdit"));
    edit_->setMaxLength(255);
    edit_->setValidator(new Windows1252Validator(edit_));
    label->setBuddy(edit_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(edit_);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

std::optional<QString> PasswordBox::Ask(QWidget* parent, const QString& prompt)
{
    PasswordBox box(parent, prompt);
    const bool accepted = box.exec() == QDialog::Accepted;
    QString typed = box.edit_->text();
    std::optional<QString> result;
    if (accepted) result = QString(typed.constData(), typed.size());  // a copy of its own, wiped by the caller
    // The line edit's text shares this buffer: wipe it in place, so the typed
    // password does not stay behind in freed memory when the box goes.
    std::fill(const_cast<QChar*>(typed.constData()), const_cast<QChar*>(typed.constData()) + typed.size(), QChar(0));
    return result;
}

}  // namespace zanfo
