// The window's settings file on Linux, through the language choice.
#include "app/SettingsStore.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QSettings>
#include <QStringList>
#include <filesystem>
#include <vector>

#include "base/Error.h"
#include "lang/MessageTexts.h"
#include "support/QtPrint.h"
#include "support/Raised.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

using namespace zanfo;

namespace {

// Records the captions a language sets.
class RecordingTarget final : public LanguageTarget {
public:
    // Each caption is kept twice: in calls, in order, so a test can tell whether anything was
    // applied at all, and in captions at the item's own index, so one caption can be read back.
    void SetCaption(LanguageItem item, const std::string& text) override
    {
        calls.push_back(text);
        captions[int(item)] = QString::fromStdString(text);
    }
    // Positions and widths are dropped: these tests check only the captions.
    void SetLeft(LanguageItem, int) override {}
    void SetWidth(LanguageItem, int) override {}
    std::vector<std::string> calls;
    QString captions[13];
};

// The user's config folder, pointed at a fresh folder for the test.
class ConfigHome {
public:
    // An empty path stands for the fresh TempDir.
    ConfigHome() : ConfigHome(std::string()) {}
    // The variable is overwritten on each construction and never unset, so every test makes its
    // own ConfigHome before its SettingsStore reads the location.
    explicit ConfigHome(const std::string& path)
    {
        ::setenv("XDG_CONFIG_HOME", (path.empty() ? dir_.Path() : path).c_str(), 1);
    }
    // The path is always under dir_, even when the constructor pointed the config folder somewhere
    // else.
    std::string IniFile() const { return dir_ / "Tarvi/Zanfo.ini"; }
    const TempDir& Dir() const { return dir_; }

private:
    TempDir dir_;
};


}  // namespace

TEST(SettingsStore, SelectingStoresThenApplies)
{
    ConfigHome home;
    SettingsStore store;
    RecordingTarget target;
    SelectLanguage(Language::Spanish, store, target);
    EXPECT_EQ(target.captions[int(LanguageItem::OpenDialog1)], QStringLiteral("Seleccionar Archivo"));
    // Selecting a language also swaps the global message table, not just the window's captions.
    EXPECT_EQ(MessageTexts[MsgDecodifyPrompt], "Digite la Seña");
    // A fresh QSettings reads what reached the disk, not what SettingsStore holds in memory.
    QSettings ini(QString::fromStdString(home.IniFile()), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Languages/Languages").toString(), QStringLiteral("2"));

    // Pressing the same button again leaves the same state and value.
    SelectLanguage(Language::Spanish, store, target);
    QSettings again(QString::fromStdString(home.IniFile()), QSettings::IniFormat);
    EXPECT_EQ(again.value("Languages/Languages").toString(), QStringLiteral("2"));
    // The second selection adds no key: the file holds the language and nothing else.
    EXPECT_EQ(again.allKeys(), QStringList{"Languages/Languages"});
}

TEST(SettingsStore, RestoringAppliesOnlyAnExactCode)
{
    // Each value is paired with the caption the file tab should get, or nullptr when no caption at
    // all may be set. For example, "2" followed by a zero character and "junk" is read up to the
    // zero, so it still gives "Archivo".
    const std::pair<QVariant, const char*> cases[] = {
        {QStringLiteral("1"), "File"},
        {QStringLiteral("2"), "Archivo"},
        {QStringLiteral("3"), "Arquivo"},
        {QString("2") + QChar(0) + "junk", "Archivo"},  // cut at the first zero character
        {QStringLiteral("4"), nullptr},
        {QStringLiteral("0"), nullptr},
        {QStringLiteral(" 2"), nullptr},
        {QStringLiteral("2 "), nullptr},
        {QStringLiteral("02"), nullptr},
        {QStringLiteral("Spanish"), nullptr},
        {QStringLiteral(""), nullptr},
    };
    for (const auto& [value, fileTab] : cases) {
        // Each case gets its own folder, so no case can read the previous case's file.
        ConfigHome home;
        {
            QSettings ini(QString::fromStdString(home.IniFile()), QSettings::IniFormat);
            // The QSettings sits in its own block, so its destructor writes the file before
            // SettingsStore reads it.
            ini.setValue("Languages/Languages", value);
        }
        SettingsStore store;
        RecordingTarget target;
        RestoreLanguage(store, target);
        if (fileTab) {
            EXPECT_EQ(target.captions[int(LanguageItem::TabSheet1)], QString(fileTab)) << value.toString().toStdString();
        } else {
            EXPECT_TRUE(target.calls.empty()) << value.toString().toStdString();
        }
    }
}

// An empty Listing means the config folder is still bare after the restore.
TEST(SettingsStore, NothingStoredAppliesNothingAndWritesNothing)
{
    ConfigHome home;
    SettingsStore store;
    RecordingTarget target;
    RestoreLanguage(store, target);
    EXPECT_TRUE(target.calls.empty());
    EXPECT_EQ(home.Dir().Listing(), "") << "starting creates no settings file";
}

TEST(SettingsStore, ValuesOfAnotherTypeAreRefusedAtStart)
{
    // QSettings reads each line as something other than a single string: a list, a byte array or a
    // variant.
    for (const char* line : {"Languages=2, 3", "Languages=@ByteArray(2)", "Languages=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x2)"}) {
        ConfigHome home;
        // The Tarvi folder is made first so that WriteFile has a folder to write into.
        std::filesystem::create_directories(home.Dir() / "Tarvi");
        WriteFile(home.IniFile(), std::string("[Languages]\n") + line + "\n");
        SettingsStore store;
        RecordingTarget target;
        EXPECT_EQ(Raised<Error>([&] { RestoreLanguage(store, target); }), "Invalid data type for 'Languages'") << line;
        EXPECT_TRUE(target.calls.empty());
    }
}

TEST(SettingsStore, ACorruptFileIsIgnoredAtStart)
{
    ConfigHome home;
    std::filesystem::create_directories(home.Dir() / "Tarvi");
    // The explicit length keeps the zero bytes in the written text.
    WriteFile(home.IniFile(), std::string("\x01\xFF[[[Languages\n=\n\0\0garbage", 22));
    SettingsStore store;
    RecordingTarget target;
    // The test expects an empty result and no captions: a file QSettings cannot parse counts as
    // nothing stored.
    EXPECT_EQ(Raised<Error>([&] { RestoreLanguage(store, target); }), "");
    EXPECT_TRUE(target.calls.empty());
}

TEST(SettingsStore, AFailedStoreKeepsTheLanguage)
{
    TempDir dir;
    WriteFile(dir / "not-a-folder", "x");
    // A plain file stands where the config folder should be, so nothing can be created beneath it.
    ConfigHome home(dir / "not-a-folder");  // the config folder cannot be created
    SettingsStore store;
    RecordingTarget target;
    EXPECT_EQ(Raised<Error>([&] { SelectLanguage(Language::Portuguese, store, target); }),
              "Failed to create key Tarvi\\Zanfo\\Languages");
    EXPECT_TRUE(target.calls.empty());
    // The message table is still English: a failed store applies nothing.
    EXPECT_EQ(MessageTexts[MsgCodifyPrompt], "Type the Password");
}

TEST(SettingsStore, AFullDiskFailsToSetTheData)
{
    SmallDisk disk;
    // The test is skipped rather than failed when the small disk cannot be mounted.
    if (!disk.Mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    ConfigHome home(disk.Dir().Path());
    std::filesystem::create_directories(disk.Dir() / "Tarvi");
    // The filler takes up the room that writing the settings file needs, which is what produces
    // the expected error.
    WriteFile(disk.Dir() / "filler", std::string(64 * 1024, 'x'));
    SettingsStore store;
    RecordingTarget target;
    EXPECT_EQ(Raised<Error>([&] { SelectLanguage(Language::Spanish, store, target); }),
              "Failed to set data for 'Languages'");
    EXPECT_TRUE(target.calls.empty());
}
