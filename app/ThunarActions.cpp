/*
 * Adds this program's two actions to Thunar's uca.xml, or removes them. Read loads the XML, or
 * starts a document with an empty actions root when there is no file. TakeOurs drops every action
 * whose unique-id starts with kPrefix, and the user's other actions stay as they are.
 * InstallThunarActions then appends one action for each kEntries entry, built from elements
 * through Add, and Write saves the result whole. Each public function returns an empty string on
 * success or a message, and no file is written once Read has failed.
 */
#include "ThunarActions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace zanfo {
namespace {

// Ours are told from the user's by their ids.
const QString kPrefix = QStringLiteral("zanfo-");

// Index k of names and descriptions matches kLanguages[k] in InstallThunarActions: 0 has no
// xml:lang, 1 is "es", 2 is "pt".
struct Entry {
    const char* id;
    const char* command;
    // Semicolon-separated file-name patterns. folders adds a directories element, so the action is
    // also offered on folders.
    const char* patterns;
    bool folders;
    const char* names[3];         // English, Spanish, Portuguese
    const char* descriptions[3];
};

// Both ids start with kPrefix, so TakeOurs finds them on the next install or removal. %F in a
// command stands for the paths of the selected files.
const Entry kEntries[] = {
    {"zanfo-protect", "zanfo --protect -- %F", "*", true,
     {"Protect with Zanfo…", "Proteger con Zanfo…", "Proteger com o Zanfo…"},
     {"Protect the selected files with a password, each beside itself",
      "Proteger con una contraseña los archivos elegidos, cada uno junto a sí mismo",
      "Proteger com uma senha os arquivos escolhidos, cada um ao lado de si mesmo"}},
    {"zanfo-open", "zanfo --unprotect -- %F", "*.xxx;*.age;*.XXX;*.AGE", false,
     {"Open with Zanfo…", "Abrir con Zanfo…", "Abrir com o Zanfo…"},
     {"Restore the selected protected files, each beside itself",
      "Restaurar los archivos protegidos elegidos, cada uno junto a sí mismo",
      "Restaurar os arquivos protegidos escolhidos, cada um ao lado de si mesmo"}},
};

QString Read(const QString& path, QDomDocument& document)
{
    QFile file(path);
    // A new document gets the XML declaration and an empty actions root. The caller fills it, and
    // Write creates the file.
    if (!file.exists()) {
        document.appendChild(document.createProcessingInstruction(QStringLiteral("xml"),
                                                                  QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        document.appendChild(document.createElement(QStringLiteral("actions")));
        return {};
    }
    // Opened without waiting for a writer: a FIFO at the name would keep
    // this waiting for ever. Anything but a regular file is left alone.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // For example, a file without read permission returns the system's text for that error.
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    struct stat st;
    // fstat runs on the descriptor already opened, so the file checked is the one that gets read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return QStringLiteral("%1 is not a file; it was left as it is").arg(path);
    }
    // With AutoCloseHandle the QFile owns fd from here on. The descriptor is closed by hand only
    // when the QFile failed to take it.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    const auto parsed = document.setContent(&file);
    // A file that does not parse, or whose root is not actions, yields a message. The callers then
    // return before Write, so the file is not touched.
    if (!parsed || document.documentElement().tagName() != QStringLiteral("actions"))
        return QStringLiteral("%1 is not Thunar's list of actions; it was left as it is").arg(path);
    return {};
}

// Takes our actions out; true when there were any.
bool TakeOurs(QDomElement actions)
{
    bool found = false;
    // next is taken before the removal: once a node is removed it has no siblings, and the loop
    // would stop after the first action it removed.
    for (QDomElement action = actions.firstChildElement(QStringLiteral("action")); !action.isNull();) {
        const QDomElement next = action.nextSiblingElement(QStringLiteral("action"));
        // An action without a unique-id has empty text here and is treated as the user's.
        if (action.firstChildElement(QStringLiteral("unique-id")).text().startsWith(kPrefix)) {
            actions.removeChild(action);
            found = true;
        }
        action = next;
    }
    return found;
}

// An empty text gives an empty element, used as a flag (submenu, directories, the file kinds). A
// null language leaves out xml:lang, which is how the English texts are marked.
void Add(QDomDocument& document, QDomElement& parent, const QString& tag, const QString& text = {},
         const char* language = nullptr)
{
    QDomElement element = document.createElement(tag);
    if (language) element.setAttribute(QStringLiteral("xml:lang"), QLatin1String(language));
    if (!text.isEmpty()) element.appendChild(document.createTextNode(text));
    parent.appendChild(element);
}

// Written whole to a new file that takes the name when complete.
QString Write(const QString& path, const QDomDocument& document)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return QStringLiteral("cannot make the folder of %1").arg(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    // Indented by two spaces.
    file.write(document.toByteArray(2));
    // QSaveFile writes to a temporary file, and commit puts it in place of the old one only when
    // every write succeeded. On failure the old file stays as it was.
    return file.commit() ? QString() : file.errorString();
}

}  // namespace

QString InstallThunarActions(const QString& ucaXml)
{
    QDomDocument document;
    if (QString error = Read(ucaXml, document); !error.isEmpty()) return error;
    QDomElement actions = document.documentElement();
    // The old copies go first, so installing twice still leaves two actions and not four.
    TakeOurs(actions);
    static const char* const kLanguages[] = {nullptr, "es", "pt"};
    for (const Entry& entry : kEntries) {
        QDomElement action = document.createElement(QStringLiteral("action"));
        Add(document, action, QStringLiteral("icon"), QStringLiteral("zanfo"));
        // For example, k = 1 adds a name element "Proteger con Zanfo…" with xml:lang="es".
        for (int k = 0; k < 3; ++k) Add(document, action, QStringLiteral("name"), QString::fromUtf8(entry.names[k]), kLanguages[k]);
        Add(document, action, QStringLiteral("submenu"));
        Add(document, action, QStringLiteral("unique-id"), QLatin1String(entry.id));
        Add(document, action, QStringLiteral("command"), QLatin1String(entry.command));
        for (int k = 0; k < 3; ++k)
            Add(document, action, QStringLiteral("description"), QString::fromUtf8(entry.descriptions[k]), kLanguages[k]);
        Add(document, action, QStringLiteral("range"), QStringLiteral("*"));
        Add(document, action, QStringLiteral("patterns"), QLatin1String(entry.patterns));
        if (entry.folders) Add(document, action, QStringLiteral("directories"));
        // All five kinds are listed, so the file type does not limit the action. Only the patterns
        // above narrow it, by name.
        for (const char* kind : {"audio-files", "image-files", "other-files", "text-files", "video-files"})
            Add(document, action, QLatin1String(kind));
        actions.appendChild(action);
    }
    return Write(ucaXml, document);
}

QString RemoveThunarActions(const QString& ucaXml)
{
    // Unlike InstallThunarActions, this creates no file when there is none; there is nothing to
    // take out.
    if (!QFile::exists(ucaXml)) return {};
    QDomDocument document;
    if (QString error = Read(ucaXml, document); !error.isEmpty()) return error;
    // The file is rewritten only when at least one of our actions was found and removed.
    return TakeOurs(document.documentElement()) ? Write(ucaXml, document) : QString();
}

QString UserThunarActions()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Thunar/uca.xml");
}

}  // namespace zanfo
