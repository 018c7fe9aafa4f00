/*
 * Answers a plugin's three kinds of request with modal boxes, each marked with a note naming the
 * asking program. Confirm shows only the plugin's own answers. Request returns the typed text as
 * UTF-8 in SecretBytes and overwrites the copies it made along the way.
 */
#include "PluginDialogs.h"

#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <algorithm>

#include "Dialogs.h"
#include "Texts.h"
#include "crypto/Wipe.h"

namespace zanfo {
namespace {

QString From(const std::string& program) { return Note(PluginFrom).arg(QString::fromStdString(program)); }

}  // namespace

bool PluginDialogs::Message(const std::string& program, const std::string& text)
{
    ShowPlainMessageBox(parent_, QString::fromStdString(text), From(program));
    return true;
}

std::optional<bool> PluginDialogs::Confirm(const std::string& program, const std::string& text, const std::string& yes,
                                           const std::string& no)
{
    // NoButton leaves only the answers added below.
    QMessageBox box(QMessageBox::Question, QStringLiteral("Zanfo"), QString::fromStdString(text), QMessageBox::NoButton,
                    parent_);
    box.setObjectName(QStringLiteral("PluginQuestion"));
    box.setInformativeText(From(program));
    QPushButton* first = box.addButton(QString::fromStdString(yes), QMessageBox::AcceptRole);
    QPushButton* second = no.empty() ? nullptr : box.addButton(QString::fromStdString(no), QMessageBox::RejectRole);
    box.setDefaultButton(first);
    // With a single answer, Escape and closing count as pressing it, so the result is true.
    if (!second) box.setEscapeButton(first);
    box.exec();
    // No clicked button yields nothing instead of a yes or no.
    if (!box.clickedButton()) return std::nullopt;
    return box.clickedButton() == first;
}

bool PluginDialogs::Request(const std::string& program, const std::string& text, bool secret, SecretBytes& answer)
{
    const QString prompt = QString::fromStdString(text) + QLatin1Char('\n') + From(program);
    std::optional<QString> typed;
    if (secret) {
        // A secret gets the password box with no strength rating and any characters allowed.
        typed = PasswordBox::Ask(parent_, prompt, false, nullptr, /*anyCharacter=*/true);
    } else {
        bool ok = false;
        QString line = QInputDialog::getText(parent_, QStringLiteral("Zanfo"), prompt, QLineEdit::Normal, {}, &ok);
        if (ok) typed = line;
    }
    // After a cancel, `answer` is left untouched.
    if (!typed) return false;
    QByteArray utf8 = typed->toUtf8();
    // The QString and the UTF-8 buffer are overwritten once copied, so only `bytes` keeps the
    // text.
    typed->fill(QChar(0));
    SecretBytes bytes(std::size_t(utf8.size()));
    std::copy(utf8.begin(), utf8.end(), bytes.data());
    SecureZero(utf8.data(), std::size_t(utf8.size()));
    answer = std::move(bytes);
    return true;
}

}  // namespace zanfo
