/*
 * Backs the operations' host with two file-name line edits and Qt's modal dialogs. File names are
 * read from the boxes and encoded for the file system, texts come from the current language's
 * tables, and each message, question and password prompt opens over `parent_`. Before an earlier
 * output is replaced, the Trash is tried first, and the user is asked only when that fails.
 */
#include "BoxesHost.h"

#include <QFile>
#include <QLineEdit>

#include "Dialogs.h"
#include "codec/SysCall.h"
#include "crypto/Wipe.h"
#include "lang/MessageTexts.h"

namespace zanfo {

BoxesHost::BoxesHost(QWidget* parent, QLineEdit* inFileBox, QLineEdit* outFileBox,
                     TDCP_blockcipher& cipher)
    : parent_(parent), inFileBox_(inFileBox), outFileBox_(outFileBox), cipher_(cipher)
{
}

// File names go to the file system in its own encoding.
std::string BoxesHost::InFileName() { return QFile::encodeName(inFileBox_->text()).toStdString(); }
std::string BoxesHost::OutFileName() { return QFile::encodeName(outFileBox_->text()).toStdString(); }

void BoxesHost::FocusOutFileBox()
{
    outFileBox_->setFocus();
    // Selected whole, so that typing replaces the name rather than adding to it.
    outFileBox_->selectAll();
}

void BoxesHost::ClearFileBoxes()
{
    inFileBox_->clear();
    outFileBox_->clear();
}

std::string BoxesHost::Text(MessageId id) { return MessageTexts[id].toStdString(); }
std::string BoxesHost::Text(NoteId id) { return NoteTexts[id].toStdString(); }

void BoxesHost::ShowInformation(const std::string& text)
{
    ShowInformationBox(parent_, QString::fromStdString(text));
}

void BoxesHost::ShowMessage(const std::string& text, const std::string& detail)
{
    ShowPlainMessageBox(parent_, QString::fromStdString(text), QString::fromStdString(detail));
}

SafeOutput::Replace BoxesHost::BeforeReplace(const std::string& fullPath)
{
    const QString path = QFile::decodeName(QByteArray::fromStdString(fullPath));
    // The move is tried only when `sys::Inject` reports 0 for the Trash call; otherwise, or if the
    // move fails, the question below decides, and No (the default) gives Stop.
    if (sys::Inject(sys::Call::Trash) == 0 && QFile::moveToTrash(path)) return SafeOutput::Replace::MovedAside;
    const QString question = NoteTexts[AskReplaceForGood].arg(path);
    return AskYesNo(parent_, question) ? SafeOutput::Replace::ForGood : SafeOutput::Replace::Stop;
}

std::optional<std::string> BoxesHost::AskPassword(const std::string& prompt)
{
    std::optional<QString> typed = PasswordBox::Ask(parent_, QString::fromStdString(prompt));
    // Cancel in the box becomes no password for the operation.
    if (!typed) return std::nullopt;
    QByteArray utf8 = typed->toUtf8();
    std::string password(utf8.constData(), std::size_t(utf8.size()));
    // The UTF-8 copy and the dialog's text are zeroed once the std::string holds the bytes; `Ask`
    // has already wiped the line edit's own buffer.
    SecureZero(utf8.data(), std::size_t(utf8.size()));
    typed->fill(QChar(0));
    return password;
}

}  // namespace zanfo
