/*
 * Exercises the main window through its widgets and the modal dialogs it opens. Each test gets its
 * own home and config folder, builds a Window, clicks buttons, and answers each message box,
 * password box or file dialog in the order it appears through ModalAnswers. Most tests swap the
 * file pickers for a dialog runner that records each OpenDialog and returns a chosen path; one
 * test drives the real QFileDialog instead. Settings go through the same ini file the window uses,
 * so a test can preset a language, format or list of people and then read back what was stored.
 * The skin's opt-out tag and the URL label are also tested on their own.
 */
#include "app/UnitZanfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QClipboard>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <filesystem>
#include <sys/stat.h>

#include "ModalAnswers.h"
#include "app/Maker.h"
#include "app/UrlLabel.h"
#include "format/ProtectedFile.h"
#include "format/age/Age.h"
#include "format/age/Keys.h"
#include "format/Stream.h"
#include "crypto/Blowfish.h"
#include "app/SettingsStore.h"
#include "support/Hex.h"
#include "support/Protect.h"
#include "support/TempDir.h"

using namespace zanfo;

namespace {

// A home and a config folder of the test's own: the window stores its language
// and creates its output folder there.
class UserFolders {
public:
    // setenv with overwrite 1 replaces any earlier value for the whole process, so it must run
    // before the Window is built for the window to see this folder. A later UserFolders takes over
    // from an earlier one.
    UserFolders()
    {
        ::setenv("HOME", home_.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home_ / ".config").c_str(), 1);
    }
    // A format chosen at an earlier Codify.
    void StoreFormat(const char* format) const
    {
        // The path and group match what StoredLanguage reads back after the window writes. The
        // value reaches the file when ini is destroyed at the end of this method, so it is on disk
        // before a Window is constructed.
        QSettings ini(QString::fromStdString(home_ / ".config/Tarvi/Zanfo.ini"), QSettings::IniFormat);
        ini.setValue("Languages/Format", format);
    }
    void StoreLanguage(const QVariant& value) const
    {
        // Taking a QVariant lets a test store a value of the wrong type, such as a string list, to
        // reach the window's type check.
        QSettings ini(QString::fromStdString(home_ / ".config/Tarvi/Zanfo.ini"), QSettings::IniFormat);
        ini.setValue("Languages/Languages", value);
    }
    QString StoredLanguage() const
    {
        QSettings ini(QString::fromStdString(home_ / ".config/Tarvi/Zanfo.ini"), QSettings::IniFormat);
        // Returns an empty string when the key has never been written.
        return ini.value("Languages/Languages").toString();
    }
    const TempDir& Home() const { return home_; }

private:
    TempDir home_;
};

// Members are built in declaration order, so store exists before fp is constructed with a
// reference to it.
struct Window {
    // args stands in for argv. The default holds only the program name, so no file is preloaded.
    explicit Window(const QStringList& args = {"zanfo"}) : fp(args, store) {}
    SettingsStore store;
    TFP fp;
};



// ASSERT_NE inside the lambda returns only from the lambda, so a wrong dialog fails the test
// without pressing anything. The text must match exactly, padding spaces included.
ModalAnswers::Answer Ok(const QString& expectedText)
{
    return [expectedText](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), expectedText);
        box->button(QMessageBox::Ok)->click();
    };
}

// The English labels are short enough that both boxes start at x 65 and are 605 wide. Under
// Spanish or Portuguese they start at 110 and are 560 wide, so both layouts end at x 670.
void ExpectEnglish(TFP& fp)
{
    EXPECT_EQ(fp.PageControl1->tabText(0), "File");
    EXPECT_EQ(fp.B_C->text(), "Codify File");
    EXPECT_EQ(fp.Label2->text(), "Output File");
    EXPECT_EQ(fp.OpenDialog1.Title, "Select File");
    EXPECT_EQ(fp.InFileBox->geometry(), QRect(65, 60, 605, 21));
    EXPECT_EQ(fp.OutFileBox->geometry(), QRect(65, 90, 605, 21));
}

}  // namespace

TEST(Window, LayoutAndNames)
{
    UserFolders folders;
    Window w;
    TFP& fp = w.fp;
    // The title joins a fixed prefix with MakerDomain.
    EXPECT_EQ(fp.windowTitle(), QString::fromStdString("Zanfo - " + MakerDomain));
    EXPECT_EQ(fp.size(), QSize(687, 173));
    // Equal minimum and maximum sizes pin the window, so it cannot be resized.
    EXPECT_EQ(fp.minimumSize(), fp.maximumSize()) << "the user cannot resize it";
    EXPECT_FALSE(fp.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(fp.windowFlags() & Qt::WindowCloseButtonHint);

    // Widgets are found by objectName, so renaming one of these objects breaks the test even if
    // the pointer members are unchanged.
    const std::pair<const char*, QRect> places[] = {
        {"PageControl1", {0, 0, 687, 173}},  {"B_NovoArquivo", {5, 15, 150, 25}},
        {"B_AbrirArquivo", {177, 15, 150, 25}}, {"B_C", {349, 15, 150, 25}},
        {"B_D", {521, 15, 150, 25}},          {"InFileBox", {65, 60, 605, 21}},
        {"OutFileBox", {65, 90, 605, 21}},    {"B_English", {5, 15, 670, 25}},
        {"B_Espanol", {5, 60, 670, 25}},      {"B_Portugues", {5, 105, 670, 25}},
        {"Image1", {0, 0, 681, 145}},
    };
    for (const auto& [name, rect] : places) {
        auto* widget = fp.findChild<QWidget*>(name);
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_EQ(widget->geometry(), rect) << name;
    }
    // Only the positions of the labels are fixed here, because their widths depend on the
    // language.
    EXPECT_EQ(fp.Label1->pos(), QPoint(5, 65));
    EXPECT_EQ(fp.Label2->pos(), QPoint(5, 95));
    EXPECT_EQ(fp.UrlLabel1->pos(), QPoint(224, 95));
    EXPECT_EQ(fp.Label1->buddy(), fp.InFileBox);
    EXPECT_EQ(fp.Label2->buddy(), fp.OutFileBox);
    EXPECT_EQ(fp.InFileBox->accessibleName(), "Input File");
    EXPECT_TRUE(fp.InFileBox->isReadOnly() && fp.OutFileBox->isReadOnly());
    EXPECT_EQ(fp.B_Espanol->text(), QString::fromUtf8("Español"));
    EXPECT_EQ(fp.B_Portugues->text(), QString::fromUtf8("Português"));
    EXPECT_EQ(fp.B_C->iconSize(), QSize(20, 20));
    EXPECT_EQ(fp.B_NovoArquivo->iconSize(), QSize(16, 16));
    EXPECT_EQ(fp.Image1->pixmap().size(), QSize(679, 145));

    // Tab order: the boxes, then the four buttons.
    QWidget* order[] = {fp.InFileBox, fp.OutFileBox, fp.B_NovoArquivo, fp.B_AbrirArquivo, fp.B_C, fp.B_D};
    // Six widgets form five links. The loop stops at i = 4, which checks that B_C is followed by
    // B_D.
    for (int i = 0; i + 1 < 6; ++i) EXPECT_EQ(order[i]->nextInFocusChain(), order[i + 1]) << i;

    // The skin draws the window and its controls.
    EXPECT_TRUE(TSkinData::IsSkinned(&fp));
    EXPECT_TRUE(TSkinData::IsSkinned(fp.B_C));
    EXPECT_TRUE(TSkinData::IsSkinned(fp.InFileBox));
    // The window holds two cipher components whose reported algorithm names are checked here.
    EXPECT_EQ(fp.DCP_blowfish1.Algorithm(), "Blowfish");
    EXPECT_EQ(fp.DCP_sha11.Algorithm(), "SHA1");
}

// The tag property with value 99 exempts a control from Apply. Its sibling of the same class,
// listed in SkinControls, is still skinned.
TEST(Window, AControlTaggedNinetyNineKeepsThePlainLook)
{
    QWidget form;
    auto* plain = new QPushButton("plain", &form);
    plain->setProperty("tag", 99);
    auto* skinned = new QPushButton("skinned", &form);
    TSkinData skin;
    skin.Active = true;
    skin.SkinControls = {TSkinControl::xcButton};
    skin.Apply(&form);
    EXPECT_FALSE(TSkinData::IsSkinned(plain));
    EXPECT_TRUE(TSkinData::IsSkinned(skinned));
}

TEST(Window, StartsInTheStoredLanguage)
{
    {
        UserFolders folders;
        Window w;
        ExpectEnglish(w.fp);
        // Building the window with no stored language must not create the config folder.
        EXPECT_FALSE(std::filesystem::exists(folders.Home() / ".config")) << "starting stores nothing";
    }
    // Codes "2" and "3" give Spanish and Portuguese. Both use the wider label layout and share the
    // second tab's name.
    const std::pair<const char*, const char*> stored[] = {{"2", "Archivo de Entrada"}, {"3", "Arquivo de Entrada"}};
    for (const auto& [code, label] : stored) {
        UserFolders folders;
        folders.StoreLanguage(QString(code));
        Window w;
        EXPECT_EQ(w.fp.Label1->text(), label);
        EXPECT_EQ(w.fp.InFileBox->geometry(), QRect(110, 60, 560, 21));
        EXPECT_EQ(w.fp.PageControl1->tabText(1), "Idiomas");
    }
    UserFolders folders;
    // "02" does not count as code "2", so the window falls back to English.
    folders.StoreLanguage(QString("02"));
    Window w;
    ExpectEnglish(w.fp);
}

TEST(Window, AStoredValueOfAnotherTypeIsReportedAndTheWindowOpensInEnglish)
{
    UserFolders folders;
    // A string list is stored where a single code is expected. The window must report the type in
    // an ErrorBox and still open.
    folders.StoreLanguage(QStringList{"2", "3"});
    ModalAnswers answers{[](QWidget* dialog) {
        EXPECT_EQ(dialog->objectName(), "ErrorBox");
        Ok("Invalid data type for 'Languages'")(dialog);
    }};
    Window w;
    // Left() of zero means every queued answer was used, so the error box really appeared.
    EXPECT_EQ(answers.Left(), 0u);
    ExpectEnglish(w.fp);
}

// A protected file is put ready for Decodify, any other for Codify (Open with
// Zanfo on a document: its protected copy where New File proposes it).
TEST(Window, TheFirstArgumentPreparesTheRightButton)
{
    UserFolders folders;
    TempDir dir;
    WriteFile(dir / "report.doc.xxx", "x");
    WriteFile(dir / "notes.txt", "x");
    WriteFile(dir / "a.xx", "x");
    std::filesystem::create_directory(dir / "folder.xxx");
    const std::string cwd = std::filesystem::current_path();
    // The working folder moves into dir so that relative arguments such as "notes.txt" resolve
    // there. It is restored at the end.
    std::filesystem::current_path(dir.Path());

    struct Case {
        QStringList args;
        QString in, out;
    };
    // A name ending in ".xxx" gets its output beside it with the suffix removed, so
    // "report.doc.xxx" gives "report.doc". Any other file gets the default output folder plus its
    // name plus ".xxx". "a.xx" shows the suffix must match exactly. A folder, a missing file or no
    // argument leaves both boxes empty.
    const Case cases[] = {
        {{"zanfo", QString::fromStdString(dir / "report.doc.xxx")},
         QString::fromStdString(dir / "report.doc.xxx"), QString::fromStdString(dir / "report.doc")},
        {{"zanfo", "notes.txt"}, "notes.txt", DefaultOutputFolder() + "notes.txt.xxx"},  // stays relative
        {{"zanfo", "a.xx"}, "a.xx", DefaultOutputFolder() + "a.xx.xxx"},
        {{"zanfo", "notes.txt", "a.xx"}, "notes.txt", DefaultOutputFolder() + "notes.txt.xxx"},  // the first counts
        {{"zanfo", "folder.xxx"}, "", ""},
        {{"zanfo", "missing.xxx"}, "", ""},
        {{"zanfo"}, "", ""},
    };
    for (const Case& c : cases) {
        Window w(c.args);
        w.fp.show();
        EXPECT_EQ(w.fp.InFileBox->text(), c.in) << c.args.join(' ').toStdString();
        EXPECT_EQ(w.fp.OutFileBox->text(), c.out) << c.args.join(' ').toStdString();
        // Whatever the argument, the window opens on the first tab.
        EXPECT_EQ(w.fp.PageControl1->currentIndex(), 0);
    }
    std::filesystem::current_path(cwd);
}

TEST(Window, PickersProposeOutputNames)
{
    UserFolders folders;
    Window w;
    TFP& fp = w.fp;
    std::vector<OpenDialog> opened;
    std::optional<QString> answer;
    // The runner stands in for the file picker. It records the settings each pick asks for and
    // returns answer, where nullopt acts as a cancel.
    fp.SetDialogRunner([&](QWidget*, const OpenDialog& dialog) {
        opened.push_back(dialog);
        return answer;
    });

    answer = QStringLiteral("/data/docs/report.doc");
    fp.B_NovoArquivo->click();
    EXPECT_EQ(fp.InFileBox->text(), "/data/docs/report.doc");
    // The proposal drops the input's folder: "/data/docs/report.doc" becomes the default output
    // folder plus "report.doc.xxx".
    EXPECT_EQ(fp.OutFileBox->text(), DefaultOutputFolder() + "report.doc.xxx");
    EXPECT_TRUE(DefaultOutputFolder().startsWith(QString::fromStdString(folders.Home().Path())));
    EXPECT_TRUE(std::filesystem::is_directory(DefaultOutputFolder().toStdString())) << "created on first proposal";
    EXPECT_EQ(fp.focusWidget(), fp.B_C);
    EXPECT_EQ(opened.back().Title, "Select File");
    EXPECT_EQ(opened.back().Filter, "*.*|*.*");
    EXPECT_EQ(opened.back().FileName, "");
    // After a successful pick the dialog's preset name becomes a single space. The next pick,
    // below, is asked with that preset.
    EXPECT_EQ(fp.OpenDialog1.FileName, " ");

    answer = QStringLiteral("/data/docs/README");
    fp.B_NovoArquivo->click();
    EXPECT_EQ(opened.back().FileName, " ");
    // A name with no extension still just gets ".xxx" appended.
    EXPECT_EQ(fp.OutFileBox->text(), DefaultOutputFolder() + "README.xxx");

    answer = QStringLiteral("/e/x/data.bin");  // typed by the user past the filter
    fp.B_AbrirArquivo->click();
    EXPECT_EQ(opened.back().Title, "Open File");
    EXPECT_EQ(opened.back().Filter, "Zanfo|*.xxx;*.age");
    EXPECT_EQ(opened.back().DefaultExt, "*.xxx");
    // InitialDir has no trailing slash, so one is added before comparing it with
    // DefaultOutputFolder.
    EXPECT_EQ(QString::fromStdString(opened.back().InitialDir + "/"), DefaultOutputFolder());
    EXPECT_EQ(fp.InFileBox->text(), "/e/x/data.bin");
    // Open strips the last extension whatever it is, so "/e/x/data.bin" becomes "/e/x/data" in the
    // same folder.
    EXPECT_EQ(fp.OutFileBox->text(), "/e/x/data");
    EXPECT_EQ(fp.focusWidget(), fp.B_D);

    // A cancelled pick changes nothing: boxes, preset name, focus.
    answer = std::nullopt;
    fp.B_NovoArquivo->click();
    fp.B_AbrirArquivo->click();
    EXPECT_EQ(fp.InFileBox->text(), "/e/x/data.bin");
    EXPECT_EQ(fp.OutFileBox->text(), "/e/x/data");
    EXPECT_EQ(fp.focusWidget(), fp.B_D);
    EXPECT_EQ(fp.OpenDialog2.FileName, " ");

    // The pickers' titles follow the language.
    fp.B_Espanol->click();
    fp.B_NovoArquivo->click();
    EXPECT_EQ(opened.back().Title, "Seleccionar Archivo");
}

TEST(Window, CodifyAndDecodifyThroughTheWindow)
{
    UserFolders folders;
    TempDir dir;
    WriteFile(dir / "plain.txt", "window data");
    Window w;
    TFP& fp = w.fp;
    // Every picker returns the plain file. Only New File is used before Codify.
    fp.SetDialogRunner([&](QWidget*, const OpenDialog&) { return QString::fromStdString(dir / "plain.txt"); });
    fp.B_NovoArquivo->click();
    // Read before Codify, because a successful Codify empties both boxes.
    const QString protectedName = fp.OutFileBox->text();
    {
        // The first Codify: the user picks a format (neither is picked for them).
        ModalAnswers answers{[](QWidget* d) {
                                 auto* classic = d->findChild<QRadioButton*>("ClassicFormat");
                                 ASSERT_NE(classic, nullptr);
                                 // On the first Codify the format box must start with neither
                                 // choice checked.
                                 EXPECT_FALSE(classic->isChecked() || d->findChild<QRadioButton*>("ModernFormat")->isChecked());
                                 classic->click();
                                 Type("pw")(d);
                             },
                             Ok(QString(15, ' ') + "File Codified" + QString(15, ' '))};
        fp.B_C->click();
        EXPECT_EQ(answers.Left(), 0u);
    }
    // The classic format with password "pw" must give the same bytes as Protect on the same input.
    EXPECT_EQ(ReadFile(protectedName.toStdString()), Protect("pw", "window data"));
    EXPECT_TRUE(fp.InFileBox->text().isEmpty() && fp.OutFileBox->text().isEmpty());

    // Decodify in Spanish, with a wrong password first.
    fp.B_Espanol->click();
    fp.SetDialogRunner([&](QWidget*, const OpenDialog&) { return protectedName; });
    // The runner now returns the protected file, so its output name is proposed from it.
    fp.B_AbrirArquivo->click();
    {
        ModalAnswers answers{[](QWidget* d) {
                                 EXPECT_EQ(d->findChild<QLabel*>()->text(), QString::fromUtf8("Digite la Seña"));
                                 Type("nope")(d);
                             },
                             Ok(QString(14, ' ') + QString::fromUtf8("Seña Incorrecta") + QString(13, ' '))};
        fp.B_D->click();
        EXPECT_EQ(answers.Left(), 0u);
    }
    // The file is picked again before the second try, and its proposed output name is read for the
    // final check.
    fp.B_AbrirArquivo->click();
    const QString plainName = fp.OutFileBox->text();
    {
        ModalAnswers answers{Type("pw"), Ok(QString(14, ' ') + "Archivo Decodificado" + QString(13, ' '))};
        fp.B_D->click();
        EXPECT_EQ(answers.Left(), 0u);
    }
    EXPECT_EQ(ReadFile(plainName.toStdString()), "window data");

    // With both boxes cleared the buttons do nothing.
    fp.B_C->click();
    fp.B_D->click();
}

// A file protected for people's keys, in Portuguese: Decodify asks for the
// key file (no password), opens the file with it and says which key did;
// the next time the dialog offers that key file again.
TEST(Window, AFileForPeoplesKeysOpensWithTheKeyFilePicked)
{
    UserFolders folders;
    TempDir dir;
    // The published vector of a file for one X25519 key: its file, its secret
    // key, and the SHA-256 of its plain text. (Made here, the file would ask
    // the system's randomness through libsodium's thread-local state, which
    // LeakSanitizer cannot read once Qt has loaded its plugins.)
    const std::string vector = ReadFile(std::string(ZANFO_AGE_VECTORS) + "/x25519");
    // The vector file has header lines, a blank line, then the protected file's bytes. The body
    // starts just past the "\n\n".
    const std::size_t body = vector.find("\n\n") + 2;
    // The secret key is 74 characters long and starts right after the 10-character "identity: ".
    const std::string identityLine = vector.substr(vector.find("identity: ") + 10, 74);
    // The payload hash is 64 hex characters after the 9-character "payload: ".
    const std::string payloadSha = vector.substr(vector.find("payload: ") + 9, 64);
    WriteFile(dir / "for-me.age", vector.substr(body));
    // A comment line comes before the key to show such lines are skipped. Mode 0600 keeps the file
    // readable by its owner alone.
    WriteFile(dir / "key.txt", "# created: long ago\n" + identityLine + "\n");
    ::chmod((dir / "key.txt").c_str(), 0600);
    std::string why;
    // The public key is derived from the secret key so the success message can be matched against
    // it.
    const std::string publicKey = age::RecipientText(age::ParseIdentity(identityLine, why)->PublicKey());

    Window w;
    TFP& fp = w.fp;
    fp.B_Portugues->click();
    std::vector<OpenDialog> asked;
    fp.SetDialogRunner([&](QWidget*, const OpenDialog& dialog) {
        asked.push_back(dialog);
        // Pickers are told apart by their Portuguese titles: the key file prompt gets key.txt and
        // every other prompt gets the protected file.
        return QString::fromStdString(dialog.Title == "Escolha o seu arquivo de chave" ? dir / "key.txt"
                                                                                       : dir / "for-me.age");
    });
    // The loop runs twice so the second Decodify can show which key file the first one remembered.
    for (int time = 0; time < 2; ++time) {
        fp.B_AbrirArquivo->click();
        const QString plainName = fp.OutFileBox->text();
        std::string detail;
        ModalAnswers answers{[&](QWidget* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            detail = (box->text() + "|" + box->informativeText()).toStdString();
            box->button(QMessageBox::Ok)->click();
        }};
        fp.B_D->click();
        EXPECT_EQ(answers.Left(), 0u);
        const QByteArray plain = QByteArray::fromStdString(ReadFile(plainName.toStdString()));
        EXPECT_EQ(QCryptographicHash::hash(plain, QCryptographicHash::Sha256).toHex().toStdString(), payloadSha);
        EXPECT_NE(detail.find("Aberto com a sua chave " + publicKey + "."), std::string::npos) << detail;
        // The output is removed so the second pass has to write it again.
        std::filesystem::remove(plainName.toStdString());
    }
    // The key file's dialogs, each after Open File's.
    ASSERT_EQ(asked.size(), 4u);
    asked = {asked[1], asked[3]};
    EXPECT_EQ(asked[0].Title, "Escolha o seu arquivo de chave");
    EXPECT_EQ(asked[1].FileName, "key.txt") << "the key file that opened a file is offered again";
    // dir / "" keeps a trailing separator, which InitialDir must match.
    EXPECT_EQ(asked[1].InitialDir, dir / "");
}

TEST(Window, AnIoErrorGoesToTheErrorHandlerAndTheWindowStaysUsable)
{
    UserFolders folders;
    TempDir dir;
    // A protected file too short to read, next to an output file whose content must survive the
    // failure.
    WriteFile(dir / "short.xxx", "too short");
    WriteFile(dir / "short", "precious");
    Window w;
    TFP& fp = w.fp;
    fp.InFileBox->setText(QString::fromStdString(dir / "short.xxx"));
    fp.OutFileBox->setText(QString::fromStdString(dir / "short"));
    {
        ModalAnswers answers{Type("pw"), [](QWidget* d) {
                                 EXPECT_EQ(d->objectName(), "ErrorBox");
                                 Ok("Read beyond end of file")(d);
                             }};
        // The password is accepted and reading then fails. The failure must reach the ErrorBox
        // rather than end the program.
        fp.B_D->click();
        EXPECT_EQ(answers.Left(), 0u);
    }
    EXPECT_EQ(fp.InFileBox->text().toStdString(), dir / "short.xxx");
    EXPECT_EQ(ReadFile(dir / "short"), "precious");
    // The listing shows that no extra or temporary file was left behind.
    EXPECT_EQ(dir.Listing(), "short short.xxx ");

    // With the input and output names equal, Codify refuses and selects the output box's text for
    // the user to change.
    fp.OutFileBox->setText(fp.InFileBox->text());
    ModalAnswers answers{Ok("The files is equals")};
    fp.B_C->click();
    EXPECT_EQ(answers.Left(), 0u);
    EXPECT_TRUE(fp.OutFileBox->hasSelectedText());
}

TEST(Window, LanguageButtonsSwitchTheLiveWindowAndStoreTheChoice)
{
    UserFolders folders;
    Window w;
    TFP& fp = w.fp;
    fp.B_Portugues->click();
    // Each language button stores its code at once: "3" for Portuguese, "1" for English.
    EXPECT_EQ(folders.StoredLanguage(), "3");
    EXPECT_EQ(fp.Label2->text(), QString::fromUtf8("Arquivo de Saída"));
    EXPECT_EQ(fp.PageControl1->tabText(2), "Sobre");
    EXPECT_EQ(fp.OutFileBox->geometry(), QRect(110, 90, 560, 21));
    EXPECT_EQ(fp.B_Portugues->text(), QString::fromUtf8("Português")) << "the buttons keep their names";
    // Portuguese labels are longer, so both must end by x 110, where the moved boxes begin.
    EXPECT_LE(fp.Label2->geometry().right(), 110) << "the longer label fits before the box";
    EXPECT_LE(fp.Label1->geometry().right(), 110) << "and so does the other";
    fp.B_English->click();
    EXPECT_EQ(folders.StoredLanguage(), "1");
    ExpectEnglish(fp);
}

TEST(UrlLabel, TargetsColoursAndRefusal)
{
    TUrlLabel label;
    EXPECT_TRUE(label.font().underline());
    EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_TRUE(label.DetectMouse);
    EXPECT_EQ(label.ActiveColor, QColor(Qt::red));
    EXPECT_EQ(label.UrlType, TUrlType::Http);
    // With an empty URL the target is just the scheme prefix of the type.
    EXPECT_EQ(label.Target(), "http://");

    label.URL = "site.example/a b";
    label.CustomUrlType = "news:";
    // Target joins the type's prefix with URL without encoding, so the space stays. Mail also adds
    // "?Subject=" followed by the subject, which is empty here.
    const std::pair<TUrlType, QString> targets[] = {
        {TUrlType::Http, "http://site.example/a b"},
        {TUrlType::Ftp, "ftp://site.example/a b"},
        {TUrlType::Custom, "news:site.example/a b"},
        {TUrlType::Mail, "mailto:site.example/a b?Subject="},
    };
    for (const auto& [type, target] : targets) {
        label.UrlType = type;
        EXPECT_EQ(label.Target(), target);
    }

    // A subject on a label that is not Mail is refused with a message.
    label.UrlType = TUrlType::Http;
    {
        ModalAnswers answers{Ok("Must be only on MAIL type")};
        // Setting a subject on a non-Mail label shows a message and leaves the subject empty.
        label.SetMailSubject("hello");
        EXPECT_EQ(answers.Left(), 0u);
    }
    EXPECT_EQ(label.MailSubject(), "");
    label.UrlType = TUrlType::Mail;
    label.URL = "ana@site.example";
    label.SetMailSubject("Hi there");
    EXPECT_EQ(label.Target(), "mailto:ana@site.example?Subject=Hi there");
    label.UrlType = TUrlType::Ftp;
    // Changing the type keeps the subject, and it reappears in Target only under Mail.
    EXPECT_EQ(label.MailSubject(), "Hi there") << "kept, but used only on Mail";

    // Entering and leaving: ActiveColor, then always blue; the events fire either way.
    int entered = 0, left = 0;
    QColor colourAtEnter;
    QObject::connect(&label, &TUrlLabel::OnMouseEnter, [&](TUrlLabel* sender) {
        entered += sender == &label;
        colourAtEnter = label.palette().color(QPalette::WindowText);
    });
    QObject::connect(&label, &TUrlLabel::OnMouseLeave, [&](TUrlLabel* sender) { left += sender == &label; });
    // The palette is set to green first, so the check after leaving shows that blue is set
    // outright, not the colour from before entering.
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, Qt::green);
    label.setPalette(p);
    label.ActiveColor = Qt::black;
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &enter);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(colourAtEnter, QColor(Qt::black)) << "the colour changes first, then OnMouseEnter is told";
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
    // With DetectMouse off the colour is left alone, but both signals still fire, which brings
    // each count to 2.
    label.DetectMouse = false;
    QApplication::sendEvent(&label, &enter);
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
    QApplication::sendEvent(&label, &leave);
    EXPECT_EQ(entered, 2);
    EXPECT_EQ(left, 2);
}

TEST(UrlLabel, AClickOnTheAboutLinkHandsItsTargetToTheDesktop)
{
    UserFolders folders;
    Window w;
    std::vector<QString> opened;
    // SetOpener catches the target instead of handing it to the desktop.
    w.fp.UrlLabel1->SetOpener([&](const QString& target) { opened.push_back(target); });
    w.fp.resize(687, 173);
    // Index 2 is the About tab, where the link is shown. Showing the window lets the click reach
    // the label.
    w.fp.PageControl1->setCurrentIndex(2);
    w.fp.show();
    QTest::mouseClick(w.fp.UrlLabel1, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, std::vector<QString>{"http://" + QString::fromStdString(MakerAddress)});
    EXPECT_EQ(w.fp.UrlLabel1->text(), QString::fromStdString(MakerDomain).toUpper());
    const QFont font = w.fp.UrlLabel1->font();
    EXPECT_EQ(font.family(), "Arial Black");
    EXPECT_EQ(font.pixelSize(), 37);
    EXPECT_EQ(font.weight(), QFont::Black);
    EXPECT_TRUE(font.underline());
    EXPECT_EQ(w.fp.UrlLabel1->ActiveColor, QColor(Qt::black));
}

// The real file dialogs: their titles, filters, folders, and the preset name
// " " after a pick.
TEST(Window, TheRealFileDialogsAsTheWindowSetsThemUp)
{
    UserFolders folders;
    TempDir dir;
    WriteFile(dir / "plain.txt", "x");
    Window w;
    struct Seen {
        QString title, folder, name;
        QStringList filters;
    };
    // look builds an answer that records the dialog's title, folder, preset name and filters into
    // seen. An empty pick rejects the dialog and any other pick selects that file and accepts.
    const auto look = [](Seen& seen, const QString& pick) {
        return [&seen, pick](QWidget* dialog) {
            auto* box = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(box, nullptr);
            seen = {box->windowTitle(), box->directory().absolutePath(),
                    box->findChild<QLineEdit*>("fileNameEdit")->text(), box->nameFilters()};
            if (pick.isEmpty()) return box->reject();
            box->selectFile(pick);
            QMetaObject::invokeMethod(box, "accept");
        };
    };
    Seen first, second, third;
    {
        ModalAnswers answers{look(first, QString::fromStdString(dir / "plain.txt")), look(second, {})};
        w.fp.B_NovoArquivo->click();
        w.fp.B_NovoArquivo->click();
        EXPECT_EQ(answers.Left(), 0u);
    }
    EXPECT_EQ(first.title, "Select File");
    // The picker's "*.*|*.*" filter reaches the real dialog as the name filter "*.* (*)".
    EXPECT_EQ(first.filters, QStringList{"*.* (*)"});
    EXPECT_EQ(first.folder, QDir::homePath());
    EXPECT_EQ(first.name, "");
    // The second dialog shows the single-space preset left by the first pick. It is then
    // cancelled, so the input box keeps the first pick.
    EXPECT_EQ(second.name, " ") << "after a pick, the name is preset to a blank";
    EXPECT_EQ(w.fp.InFileBox->text().toStdString(), dir / "plain.txt");
    {
        ModalAnswers answers{look(third, {})};
        w.fp.B_AbrirArquivo->click();
    }
    EXPECT_EQ(third.title, "Open File");
    EXPECT_EQ(third.filters, QStringList{"Zanfo (*.xxx *.age)"});
    // cleanPath drops the trailing slash of DefaultOutputFolder so it matches the dialog's
    // absolute path.
    EXPECT_EQ(third.folder, QDir::cleanPath(DefaultOutputFolder()));
}

// Codify File for people's keys: the password box's "For people's keys…"
// opens the list of people kept from the last time, checked as it is typed;
// a file of public keys adds its people, the user's own key is made and
// added; the file opens with each one's key, and the list is kept.
TEST(Window, CodifyForPeoplesKeysTakesTheListOfPeopleAndKeepsIt)
{
    UserFolders folders;
    TempDir dir;
    WriteFile(dir / "report", "the quarterly report");
    // Keys made from fixed bytes: no randomness asked of the test itself.
    const auto keyOf = [](std::uint8_t fill) {
        std::uint8_t bytes[32];
        std::fill(std::begin(bytes), std::end(bytes), fill);
        return age::RecipientText(age::Identity::FromBytes(bytes).PublicKey());
    };
    const std::string bea = keyOf(7), rui = keyOf(9);
    const std::string vector = ReadFile(std::string(ZANFO_AGE_VECTORS) + "/x25519");
    const std::string anaSecret = vector.substr(vector.find("identity: ") + 10, 74);
    std::string why;
    const std::string ana = age::RecipientText(age::ParseIdentity(anaSecret, why)->PublicKey());
    // A file of public keys with a comment line, readable by anyone with mode 0644.
    WriteFile(dir / "team.txt", "# the team\nRui " + rui + "\n");
    ::chmod((dir / "team.txt").c_str(), 0644);
    {
        QSettings ini(QString::fromStdString(folders.Home() / ".config/Tarvi/Zanfo.ini"), QSettings::IniFormat);
        // The list from an earlier run starts with Bea alone.
        ini.setValue("Languages/People", QString::fromStdString("Bea " + bea + "\n"));
    }

    Window w;
    TFP& fp = w.fp;
    std::vector<std::string> titles;
    fp.SetDialogRunner([&](QWidget*, const OpenDialog& dialog) {
        titles.push_back(dialog.Title);
        // The public keys prompt gets team.txt and every other prompt, which here is the new key's
        // save dialog, gets me.txt.
        return QString::fromStdString(dialog.Title == "Choose a file of public keys" ? dir / "team.txt" : dir / "me.txt");
    });
    fp.InFileBox->setText(QString::fromStdString(dir / "report"));
    fp.OutFileBox->setText(QString::fromStdString(dir / "report.xxx"));
    std::string made, done;
    QPointer<QWidget> peopleBox;
    // The answers run in order: the password box, the people box, the message about the new key,
    // then the result message.
    ModalAnswers answers{
        [](QWidget* d) {
            auto* people = d->findChild<QPushButton*>("ForPeoplesKeys");
            ASSERT_NE(people, nullptr) << "the password box offers people's keys";
            EXPECT_EQ(people->text(), "For people's &keys…");
            people->click();
        },
        [&](QWidget* d) {
            EXPECT_EQ(d->objectName(), "PeopleBox");
            auto* list = d->findChild<QPlainTextEdit*>("PeopleList");
            auto* status = d->findChild<QLabel*>("PeopleStatus");
            auto* ok = d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            ASSERT_TRUE(list && status && ok);
            EXPECT_EQ(list->toPlainText().toStdString(), "Bea " + bea + "\n") << "the list kept from the last time";
            EXPECT_EQ(status->text(), "Public keys checked: 1.");
            // Checked as typed: a secret key pasted where a public one goes is refused.
            QTest::keyClicks(list, QString::fromStdString("Ana " + anaSecret));
            EXPECT_EQ(status->text(), "Line 2: a secret key, which is its owner's alone and never given to anyone; "
                                      "a person's public key begins with age1.");
            EXPECT_FALSE(ok->isEnabled());
            // One backspace per character of the secret key removes exactly the key, leaving "Ana
            // " for the public key.
            for (std::size_t i = 0; i < anaSecret.size(); ++i) QTest::keyClick(list, Qt::Key_Backspace);
            QTest::keyClicks(list, QString::fromStdString(ana));
            EXPECT_EQ(status->text(), "Public keys checked: 2.");
            EXPECT_TRUE(ok->isEnabled());
            // Reading team.txt adds Rui, bringing the count from 2 to 3.
            d->findChild<QPushButton*>("ReadPeopleFile")->click();
            EXPECT_EQ(status->text(), "Public keys checked: 3.");
            // Its message box is the next answer's: pressed once this one returns.
            QTimer::singleShot(0, d->findChild<QPushButton*>("MakeOwnKey"), &QPushButton::click);
            peopleBox = d;
        },
        [&](QWidget* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            made = box->text().toStdString();
            box->button(QMessageBox::Ok)->click();
            // Once the message box is closed, the people box's status must count the new key as
            // the fourth. The QPointer context drops the deferred call if the box is already gone.
            QTimer::singleShot(0, peopleBox, [&] {
                EXPECT_EQ(peopleBox->findChild<QLabel*>("PeopleStatus")->text(), "Public keys checked: 4.");
                peopleBox->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
            });
        },
        [&](QWidget* d) {
            auto* box = qobject_cast<QMessageBox*>(d);
            ASSERT_NE(box, nullptr);
            done = (box->text() + "|" + box->informativeText()).toStdString();
            box->button(QMessageBox::Ok)->click();
        }};
    fp.B_C->click();
    EXPECT_EQ(answers.Left(), 0u);
    // Only two files are picked: the public keys file and the save location for the new key.
    EXPECT_EQ(titles, (std::vector<std::string>{"Choose a file of public keys", "Save your new key file"}));

    // The user's own key: a file its owner alone may read, its public key on the clipboard and in the list.
    struct stat st {};
    ASSERT_EQ(::stat((dir / "me.txt").c_str(), &st), 0);
    // The new key file must be readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const std::string mine = QGuiApplication::clipboard()->text().toStdString();
    EXPECT_EQ(mine.substr(0, 4), "age1");
    EXPECT_NE(made.find("Your new key is in " + dir / "me.txt"), std::string::npos) << made;
    EXPECT_NE(made.find(mine), std::string::npos) << made;
    EXPECT_NE(ReadFile(dir / "me.txt").find("# public key: " + mine + "\n"), std::string::npos);

    EXPECT_NE(done.find("Saved as " + dir / "report.age"), std::string::npos) << done;
    // Names appear in list order: the stored one, the typed one, the one from the file, and the
    // new key.
    EXPECT_NE(done.find("Protected for: Bea, Ana, Rui, Me."), std::string::npos) << done;
    // With people's keys the output becomes report.age in place of the proposed report.xxx.
    EXPECT_FALSE(std::filesystem::exists(dir / "report.xxx"));
    const std::string sealed = ReadFile(dir / "report.age");
    std::size_t stanzas = 0;
    // Each recipient line starts with "\n-> X25519 ". The search restarts one past each hit, so
    // four hits mean four recipients.
    for (std::size_t at = sealed.find("\n-> X25519 "); at != std::string::npos; at = sealed.find("\n-> X25519 ", at + 1)) ++stanzas;
    EXPECT_EQ(stanzas, 4u) << "a stanza for each person";
    std::vector<age::Identity> anasKey;
    anasKey.push_back(std::move(*age::ParseIdentity(anaSecret, why)));
    MemorySource in(sealed);
    MemorySink out;
    // Ana's secret key alone must open the file, which shows her public key was among the
    // recipients.
    EXPECT_EQ(age::DecryptWith(anasKey, in, out).failure, age::Failure::None);
    EXPECT_EQ(out.Bytes(), "the quarterly report");
    QSettings ini(QString::fromStdString(folders.Home() / ".config/Tarvi/Zanfo.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value("Languages/People").toString().toStdString(),
              "Bea " + bea + "\nAna " + ana + "\n# the team\nRui " + rui + "\nMe " + mine + "\n");
    // The new key file is stored so later Decodify runs can offer it.
    EXPECT_EQ(ini.value("Languages/KeyFile").toString().toStdString(), dir / "me.txt") << "offered to open files";
}

// A hardware key through its plugin, from the window: the tests' own plugin
// stands for the token. Codify for it asks its PIN in the password box;
// Decodify with a key file of its secret key shows its message (made
// printable) and asks the PIN; a wrong PIN is said in the plugin's own words,
// with nothing written.
TEST(Window, AHardwareKeyProtectsAndOpensThroughItsPlugin)
{
    UserFolders folders;
    TempDir dir;
    std::filesystem::create_directory(dir / "bin");
    // The plugin is copied under the name the window looks for, and PATH is prefixed so that copy
    // is found first.
    std::filesystem::copy_file(ZANFO_TEST_PLUGIN, dir / "bin/age-plugin-zanfotest");
    // The fallback is used when PATH is unset, so the prefixed PATH and the final restore still
    // have a value.
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    ::setenv("PATH", ((dir / "bin") + ":" + path).c_str(), 1);
    ::setenv("ZANFO_TEST_TOKEN", (dir / "token").c_str(), 1);
    ::setenv("ZANFO_TEST_PIN", "4711", 1);
    std::string keys;
    {
        // "--new" makes the test token and prints the recipient on the first line, then the key
        // file's lines.
        FILE* pipe = ::popen(((dir / "bin/age-plugin-zanfotest") + " --new " + (dir / "token")).c_str(), "r");
        char buffer[256];
        while (pipe && std::fgets(buffer, sizeof buffer, pipe)) keys += buffer;
        if (pipe) ::pclose(pipe);
    }
    const std::string recipient = keys.substr(0, keys.find('\n'));
    // The recipient must carry the plugin's 14-character prefix. On failure the whole output is
    // shown.
    ASSERT_EQ(recipient.substr(0, 14), "age1zanfotest1") << keys;
    WriteFile(dir / "token-key.txt", keys.substr(keys.find('\n') + 1));
    ::chmod((dir / "token-key.txt").c_str(), 0600);
    WriteFile(dir / "report", "for the token");
    {
        QSettings ini(QString::fromStdString(folders.Home() / ".config/Tarvi/Zanfo.ini"), QSettings::IniFormat);
        // The only person is the token, so Codify needs no typed list.
        ini.setValue("Languages/People", QString::fromStdString("My token " + recipient + "\n"));
    }

    Window w;
    TFP& fp = w.fp;
    fp.SetDialogRunner([&](QWidget*, const OpenDialog& dialog) {
        return QString::fromStdString(dialog.Title == "Choose your key file" ? dir / "token-key.txt" : dir / "report.age");
    });
    std::vector<std::string> said;
    const auto tell = [&](QWidget* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr);
        said.push_back((box->text() + "|" + box->informativeText()).toStdString());
        box->button(QMessageBox::Ok)->click();
    };
    fp.InFileBox->setText(QString::fromStdString(dir / "report"));
    fp.OutFileBox->setText(QString::fromStdString(dir / "report.xxx"));
    {
        // The answers are: open the people list, accept it as stored, type the PIN, then record
        // the result.
        ModalAnswers answers{[](QWidget* d) { d->findChild<QPushButton*>("ForPeoplesKeys")->click(); },
                             [](QWidget* d) { d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click(); },
                             Type("4711"), tell};
        fp.B_C->click();
        EXPECT_EQ(answers.Left(), 0u);
    }
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("Protected for: My token."), std::string::npos) << said[0];
    ASSERT_TRUE(std::filesystem::exists(dir / "report.age"));
    std::filesystem::remove(dir / "report");

    // Each Decodify shows the plugin's message, asks for the PIN, and then shows the outcome.
    const auto open = [&](const QString& pin) {
        said.clear();
        fp.B_AbrirArquivo->click();
        ModalAnswers answers{tell, Type(pin), tell};
        fp.B_D->click();
        EXPECT_EQ(answers.Left(), 0u);
    };
    open("0000");
    ASSERT_EQ(said.size(), 2u);
    // The plugin's message is shown as the window renders it, with a line saying which plugin sent
    // it.
    EXPECT_EQ(said[0], "Touch the test token?[31m|From age-plugin-zanfotest, the program of a hardware key.")
        << "the plugin's message, made printable, and whose it is";
    EXPECT_EQ(said[1], "report.age: the plugin age-plugin-zanfotest failed: its keys could not open the file."
                                            "|age-plugin-zanfotest said: wrong PIN");
    // A wrong PIN must leave no output file.
    EXPECT_FALSE(std::filesystem::exists(dir / "report"));
    open("4711");
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(ReadFile(dir / "report"), "for the token");
    ::setenv("PATH", path.c_str(), 1);
    ::unsetenv("ZANFO_TEST_PIN");
}
