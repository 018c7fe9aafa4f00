#include "app/ThunarActions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDomDocument>
#include <QFile>
#include <filesystem>

#include "support/TempDir.h"

using namespace zanfo;

namespace {

// The user's own action, as Thunar writes its default one.
const std::string kUsers = R"(<?xml version="1.0" encoding="UTF-8"?>
<actions>
<action>
	<icon>utilities-terminal</icon>
	<name>Open Terminal Here</name>
	<submenu></submenu>
	<unique-id>1700000000000000-1</unique-id>
	<command>exo-open --working-directory %f --launch TerminalEmulator</command>
	<description>Example for a custom action</description>
	<range></range>
	<patterns>*</patterns>
	<startup-notify/>
	<directories/>
</action>
</actions>
)";

// Each action's id and command, in order.
std::vector<std::string> Actions(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument document;
    EXPECT_TRUE(document.setContent(&file));
    std::vector<std::string> found;
    for (QDomElement a = document.documentElement().firstChildElement("action"); !a.isNull();
         a = a.nextSiblingElement("action"))
        found.push_back((a.firstChildElement("unique-id").text() + " " + a.firstChildElement("command").text()).toStdString());
    return found;
}

}  // namespace

// zanfo --file-manager-actions install|remove: ours added once however often
// asked, in three languages, beside the user's own, which stay as they were;
// a file that is not Thunar's list is not touched.
TEST(ThunarActions, OursComeAndGoBesideTheUsersOwn)
{
    TempDir home;
    const std::string uca = home / "config/Thunar/uca.xml";
    const QString path = QString::fromStdString(uca);
    const std::string users = "1700000000000000-1 exo-open --working-directory %f --launch TerminalEmulator";

    EXPECT_EQ(RemoveThunarActions(path), QString());
    EXPECT_FALSE(std::filesystem::exists(uca)) << "nothing made to take nothing away";
    EXPECT_EQ(InstallThunarActions(path), QString()) << "the folder and the file made";
    EXPECT_EQ(Actions(uca), (std::vector<std::string>{"zanfo-protect zanfo --protect -- %F",
                                                      "zanfo-open zanfo --unprotect -- %F"}));

    WriteFile(uca, kUsers);
    for (int twice = 0; twice < 2; ++twice) EXPECT_EQ(InstallThunarActions(path), QString());
    EXPECT_EQ(Actions(uca), (std::vector<std::string>{users, "zanfo-protect zanfo --protect -- %F",
                                                      "zanfo-open zanfo --unprotect -- %F"}));
    const std::string installed = ReadFile(uca);
    for (const char* words : {"<name xml:lang=\"es\">Proteger con Zanfo…</name>",
                              "<name xml:lang=\"pt\">Abrir com o Zanfo…</name>", "<patterns>*.xxx;*.age;*.XXX;*.AGE</patterns>"})
        EXPECT_NE(installed.find(words), std::string::npos) << words;

    EXPECT_EQ(RemoveThunarActions(path), QString());
    EXPECT_EQ(Actions(uca), std::vector<std::string>{users});
    EXPECT_NE(ReadFile(uca).find("<startup-notify/>"), std::string::npos) << "the user's action whole";

    WriteFile(uca, "<html>not Thunar's</html>");
    EXPECT_NE(InstallThunarActions(path), QString());
    EXPECT_NE(RemoveThunarActions(path), QString());
    EXPECT_EQ(ReadFile(uca), "<html>not Thunar's</html>");

    // A FIFO at the name (which another program could hold open for ever) is
    // no list of actions: refused at once, and left as it is.
    std::filesystem::remove(uca);
    ASSERT_EQ(::mkfifo(uca.c_str(), 0600), 0);
    for (const auto& change : {InstallThunarActions, RemoveThunarActions})
        EXPECT_EQ(change(path), QString::fromStdString(uca + " is not a file; it was left as it is"));
    EXPECT_TRUE(std::filesystem::is_fifo(uca));
}

// Protect is offered on folders too (the files below them), Open on
// protected files only.
TEST(ThunarActions, ProtectIsOfferedOnFolders)
{
    TempDir home;
    const std::string uca = home / "uca.xml";
    ASSERT_EQ(InstallThunarActions(QString::fromStdString(uca)), QString());
    QDomDocument document;
    ASSERT_TRUE(document.setContent(QByteArray::fromStdString(ReadFile(uca))));
    std::vector<std::string> folders;
    for (QDomElement a = document.documentElement().firstChildElement("action"); !a.isNull();
         a = a.nextSiblingElement("action"))
        if (!a.firstChildElement("directories").isNull()) folders.push_back(a.firstChildElement("unique-id").text().toStdString());
    EXPECT_EQ(folders, std::vector<std::string>{"zanfo-protect"});
}
