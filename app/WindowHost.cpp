#include "WindowHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include "Dialogs.h"
#include "codec/SysCall.h"
#include "crypto/Blowfish.h"
#include "crypto/Wipe.h"
#include "lang/MessageTexts.h"

namespace zanfo {
namespace {

// A path inside a freedesktop.org Trash: .../Trash/files/NAME, or
// .../.Trash-UID/files/NAME and .../.Trash/UID/files/NAME at a mount's top.
bool IsInATrash(const QString& path)
{
    const QFileInfo info(path);
    const QDir files = info.absoluteDir();
    if (!info.isAbsolute() || files.dirName() != QLatin1String("files")) return false;
    const QString trash = QFileInfo(files.absolutePath()).dir().dirName();
    const QString above = QFileInfo(QFileInfo(files.absolutePath()).dir().absolutePath()).dir().dirName();
    return trash == QLatin1String("Trash") || trash.startsWith(QLatin1String(".Trash-")) ||
           above == QLatin1String(".Trash");
}

}  // namespace

WindowHost::WindowHost(QWidget* parent, QLineEdit* inFileBox, QLineEdit* outFileBox, TDCP_blockcipher& cipher)
    : parent_(parent), inFileBox_(inFileBox), outFileBox_(outFileBox), cipher_(cipher), progress_(parent)
{
}

void WindowHost::RunStarted(const std::string& inFile, std::uint64_t total)
{
    progress_.Start(QString::fromStdString(inFile), total);
}

// File names go to the file system in its own encoding.
// The window's cipher is its Blowfish component; helpers decrypt with others like it.
std::unique_ptr<TDCP_blockcipher> WindowHost::NewCipher()
{
    if (!dynamic_cast<TDCP_blowfish*>(&cipher_)) return nullptr;
    return std::make_unique<TDCP_blowfish>();
}

std::string WindowHost::InFileName() { return QFile::encodeName(inFileBox_->text()).toStdString(); }
std::string WindowHost::OutFileName() { return QFile::encodeName(outFileBox_->text()).toStdString(); }

void WindowHost::FocusOutFileBox()
{
    outFileBox_->setFocus();
    outFileBox_->selectAll();
}

void WindowHost::ClearFileBoxes()
{
    inFileBox_->clear();
    outFileBox_->clear();
}

std::string WindowHost::Text(MessageId id) { return MessageTexts[id].toStdString(); }
std::string WindowHost::Text(NoteId id) { return NoteTexts[id].toStdString(); }

void WindowHost::ShowInformation(const std::string& text)
{
    ShowInformationBox(parent_, QString::fromStdString(text));
}

void WindowHost::ShowMessage(const std::string& text, const std::string& detail)
{
    ShowPlainMessageBox(parent_, QString::fromStdString(text), QString::fromStdString(detail));
}

SafeOutput::Replace WindowHost::BeforeReplace(const std::string& fullPath)
{
    const QString path = QFile::decodeName(QByteArray::fromStdString(fullPath));
    pathInTrash_.clear();
    if (sys::Inject(sys::Call::Trash) == 0 && QFile::moveToTrash(path, &pathInTrash_)) {
        // Only a real Trash folder counts: without a usable home (a HOME that is
        // gone, say) the toolkit may put the file into the current folder.
        if (IsInATrash(pathInTrash_)) return SafeOutput::Replace::MovedAside;
        PutBack(fullPath);
    }
    const QString question = NoteTexts[AskReplaceForGood].arg(path);
    return AskYesNo(parent_, question) ? SafeOutput::Replace::ForGood : SafeOutput::Replace::Stop;
}

// Undoes the move to the Trash: the file goes back, and its entry in the
// Trash's info folder (Trash/info/NAME.trashinfo beside Trash/files/NAME) goes.
void WindowHost::PutBack(const std::string& fullPath)
{
    if (pathInTrash_.isEmpty()) return;
    const QFileInfo trashed(pathInTrash_);
    if (QFile::rename(pathInTrash_, QFile::decodeName(QByteArray::fromStdString(fullPath))))
        QFile::remove(trashed.dir().filePath(QStringLiteral("../info/") + trashed.fileName() +
                                             QStringLiteral(".trashinfo")));
    pathInTrash_.clear();
}

std::optional<std::string> WindowHost::AskPassword(const std::string& prompt, bool rateStrength)
{
    std::optional<QString> typed = PasswordBox::Ask(parent_, QString::fromStdString(prompt), rateStrength);
    if (!typed) return std::nullopt;
    QByteArray utf8 = typed->toUtf8();
    std::string password(utf8.constData(), std::size_t(utf8.size()));
    SecureZero(utf8.data(), std::size_t(utf8.size()));
    typed->fill(QChar(0));
    return password;
}

}  // namespace zanfo
