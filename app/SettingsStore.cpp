/*
 * Stores and reads single string values in an INI file picked from a backslash-separated key path.
 * Open splits the path into a file name and a group. Write and Read each open a fresh QSettings,
 * enter the group, act on one name and leave it. Write makes the folder, flushes to disk and
 * checks the status, raising Error on failure. Read returns an empty string for a missing name and
 * raises on a value that is not a string.
 */
#include "SettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <memory>

#include "base/Error.h"

namespace zanfo {
namespace {

// The settings object for a key path such as "Tarvi\Zanfo\Languages": the first
// two levels name the file (organisation, application), the rest is the group.
struct Location {
    std::unique_ptr<QSettings> settings;
    QString group;
};

// For "Tarvi\Zanfo\Languages" the levels are Tarvi, Zanfo and Languages, so the file is
// <config>/Tarvi/Zanfo.ini and the group is "Languages". With fewer than three levels the group is
// empty, and a missing level reads as an empty name.
Location Open(const std::string& keyPath)
{
    const QStringList levels = QString::fromStdString(keyPath).split(QLatin1Char('\\'));
    Location at;
    at.group = levels.mid(2).join(QLatin1Char('/'));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    at.settings = std::make_unique<QSettings>(
        folder + QLatin1Char('/') + levels.value(0) + QLatin1Char('/') + levels.value(1) + QStringLiteral(".ini"),
        QSettings::IniFormat);
    return at;
}

[[noreturn]] void Raise(const std::string& text) { throw Error(text); }

}  // namespace

void SettingsStore::Write(const std::string& keyPath, const std::string& name, const std::string& value)
{
    Location at = Open(keyPath);
    const QString file = at.settings->fileName();
    // mkpath also succeeds when the folder is already there. isWritable is checked only after the
    // folder exists.
    const bool creatable = QDir().mkpath(QFileInfo(file).absolutePath()) && at.settings->isWritable();
    if (!creatable) Raise("Failed to create key " + keyPath);
    at.settings->beginGroup(at.group);
    at.settings->setValue(QString::fromStdString(name), QString::fromStdString(value));
    at.settings->endGroup();
    // Flushed now, so that status() below reports a failed write rather than leaving it to the
    // destructor.
    at.settings->sync();
    if (at.settings->status() != QSettings::NoError) Raise("Failed to set data for '" + name + "'");
}

std::string SettingsStore::Read(const std::string& keyPath, const std::string& name)
{
    Location at = Open(keyPath);
    at.settings->beginGroup(at.group);
    const QVariant value = at.settings->value(QString::fromStdString(name));
    at.settings->endGroup();
    // A name never stored is not an error: the caller gets an empty string.
    if (!value.isValid()) return {};
    if (value.typeId() != QMetaType::QString) Raise("Invalid data type for '" + name + "'");
    QString text = value.toString();
    // A stored string ends at its first zero character.
    const qsizetype zero = text.indexOf(QChar(0));
    if (zero >= 0) text.truncate(zero);
    return text.toStdString();
}

}  // namespace zanfo
