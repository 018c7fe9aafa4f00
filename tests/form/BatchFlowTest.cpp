// The run over a file manager's selection, without a toolkit: a scripted
// window answers the flow's questions, and the files tell what was done.
#include "form/BatchFlow.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>

#include "base/IoError.h"
#include "form/BatchTexts.h"
#include "form/Form.h"
#include "format/age/Age.h"
#include "format/age/Bech32.h"
#include "format/age/Keys.h"
#include "lang/LanguageTable.h"
#include "lang/MessageTexts.h"
#include "support/MemoryStore.h"
#include "support/Protect.h"
#include "support/TempDir.h"

using namespace zanfo;
using Existing = form::BatchQuestions::Existing;

namespace {

// A window whose answers are set beforehand, and which notes what it was asked.
class Scripted final : public form::BatchQuestions {
public:
    Existing existing = Existing::Skip;
    std::optional<std::string> password = "Lluvia-7-Marzo";  // nothing: Cancel
    std::optional<jobs::Format> choose;                     // the format chosen in the box
    std::optional<std::size_t> cancelIn;                    // the file in which Cancel is pressed
    std::optional<jobs::Format> offered;                    // the format the box offered first
    std::deque<std::optional<std::string>> laterPasswords;  // typed at the second box and after
    std::deque<bool> yes;                                   // the answers to yes-or-no questions, in turn
    std::vector<std::string> questions;
    std::vector<std::string> prompts;  // of each password box
    std::size_t passwordsAsked = 0;
    bool trash = false;                    // the originals to the Trash, ticked in the box
    std::optional<std::string> people;     // or the people chosen in the box, for their keys
    std::optional<bool> trashOffered;      // as the box offered it

    std::vector<std::string> asked;  // the questions, in order
    std::string existingText, told, details;
    std::vector<std::string> notices;  // all it was told, in order

    Existing AskExisting(const std::string& text, const std::vector<std::string>&) override
    {
        asked.push_back("existing");
        existingText = text;
        return existing;
    }
    bool AskPassword(const std::string& prompt, bool, std::optional<jobs::Format>* format, bool* trashOriginals,
                     PasswordText& typed) override
    {
        asked.push_back("password");
        prompts.push_back(prompt);
        if (format) offered = *format;
        if (trashOriginals) {
            trashOffered = *trashOriginals;
            *trashOriginals = trash;
        }
        if (!laterPasswords.empty() && passwordsAsked++ > 0) {
            password = laterPasswords.front();
            laterPasswords.pop_front();
        }
        if (!password) return false;
        if (format && choose) *format = *choose;
        if (format && !*format) {
            ADD_FAILURE() << "OK pressed with no format chosen: the box would not take it";
            return false;
        }
        for (const char c : *password) typed.Push(c);
        return true;
    }
    std::optional<std::string> PeoplesKeys() override { return people; }
    bool AskYesNo(const std::string& question) override
    {
        asked.push_back("yes or no");
        questions.push_back(question);
        if (yes.empty()) return false;
        const bool answer = yes.front();
        yes.pop_front();
        return answer;
    }
    void Tell(const std::string& text, const std::string& detail) override
    {
        told = text;
        details = detail;
        notices.push_back(text);
    }
    std::optional<std::string> keyFile;  // picked in the key file's dialog (nothing: Cancel)
    std::vector<form::OpenDialog> dialogs;
    std::optional<std::string> RunDialog(const form::OpenDialog& dialog) override
    {
        asked.push_back("dialog");
        dialogs.push_back(dialog);
        return keyFile;
    }
    void FileStarted(std::size_t number, std::size_t, const std::string&) override { file_ = number; }
    void Progress(std::uint64_t) override
    {
        if (cancelIn == file_) throw Cancelled();
    }

private:
    std::size_t file_ = 0;
};

std::string Opened(const std::string& path, const std::string& password)
{
    const std::string file = ReadFile(path);
    MemorySource in(file);
    MemorySink out;
    const age::Outcome outcome = age::Decrypt(password, in, out);
    return outcome.failure == age::Failure::None ? out.Bytes() : "(does not open)";
}

}  // namespace

// The format chosen in the password box is the one written, and remembered;
// the outputs of the other format are checked (and asked about) again. Never
// a classic file when the modern format was chosen.
TEST(BatchFlow, TheFormatChosenInTheBoxIsTheOneWritten)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "alpha");
    WriteFile(dir / "b.txt", "beta");
    WriteFile(dir / "b.txt.age", "an earlier modern file");
    MemoryStore store;
    form::StoreFormat(store, jobs::Format::Classic);
    Scripted ui;
    ui.choose = jobs::Format::Age;
    ui.existing = Existing::Replace;
    EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Codify, {dir / "a.txt", dir / "b.txt"}, store, ui,
                                 CodePage::Windows1252()),
              0);
    EXPECT_EQ(ui.asked, (std::vector<std::string>{"password", "existing"})) << "b.txt.age asked about after the choice";
    ASSERT_EQ(ui.prompts.size(), 1u);
    EXPECT_EQ(ui.prompts[0], "Protect 2 files\n" + dir / "a.txt" + "\n" + dir / "b.txt" + "\n\nType the Password")
        << "what, and the line's own prompt above it";
    EXPECT_EQ(Opened(dir / "a.txt.age", "Lluvia-7-Marzo"), "alpha");
    EXPECT_EQ(Opened(dir / "b.txt.age", "Lluvia-7-Marzo"), "beta");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.txt.xxx"));
    EXPECT_EQ(form::StoredFormat(store), jobs::Format::Age);
}

// With no choice stored, the box offers neither format (OK waits for one), and
// the first choice is remembered, the classic one too; the stored choice is
// offered after.
TEST(BatchFlow, TheFirstProtectAsksForTheFormatAndRemembersIt)
{
    for (const jobs::Format chosen : {jobs::Format::Classic, jobs::Format::Age}) {
        TempDir dir;
        WriteFile(dir / "a.txt", "alpha");
        MemoryStore store;
        Scripted ui;
        ui.choose = chosen;
        EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Codify, {dir / "a.txt"}, store, ui, CodePage::Windows1252()), 0);
        EXPECT_EQ(ui.offered, std::nullopt);
        EXPECT_EQ(store.Read(LanguageKeyPath, "Format"), chosen == jobs::Format::Age ? "age" : "classic");
        EXPECT_EQ(dir.Listing(), chosen == jobs::Format::Age ? "a.txt a.txt.age " : "a.txt a.txt.xxx ");
        Scripted again;
        WriteFile(dir / "b.txt", "beta");
        EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Codify, {dir / "b.txt"}, store, again, CodePage::Windows1252()), 0);
        EXPECT_EQ(again.offered, chosen);
    }
}

// Every way a run ends short of its end ends with status 1 and leaves the
// files not done as they were: Cancel at the question, at the password, or in
// the middle of the second file.
TEST(BatchFlow, ACancelledRunEndsWithAFailingStatus)
{
    struct Case {
        const char* what;
        std::function<void(Scripted&)> script;
        const char* firstDone;  // what a.txt.xxx holds after, or "" for none
    } cases[] = {
        {"Cancel at the question", [](Scripted& ui) { ui.existing = Existing::Cancel; }, ""},
        {"Cancel at the password", [](Scripted& ui) { ui.password.reset(); }, ""},
        {"Cancel in the second file", [](Scripted& ui) { ui.cancelIn = 2; }, "alpha"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WriteFile(dir / "a.txt", "alpha");
        WriteFile(dir / "b.txt", "beta");
        WriteFile(dir / "c.txt", "gamma");
        WriteFile(dir / "c.txt.xxx", "kept");
        MemoryStore store;
        form::StoreFormat(store, jobs::Format::Classic);
        Scripted ui;
        c.script(ui);
        EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Codify, {dir / "a.txt", dir / "b.txt", dir / "c.txt"}, store, ui,
                                     CodePage::Windows1252()),
                  1)
            << c.what;
        EXPECT_EQ(std::filesystem::exists(dir / "a.txt.xxx") ? ReadFile(dir / "a.txt.xxx") : "",
                  *c.firstDone ? Protect("Lluvia-7-Marzo", c.firstDone) : "")
            << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "b.txt.xxx")) << c.what;
        EXPECT_EQ(ReadFile(dir / "c.txt.xxx"), "kept") << c.what;
    }
}

// Protect offers, unticked, to move the originals to the Trash once each copy
// is checked. Left so, the summary says the originals are still there;
// ticked, each original whose copy gives it back goes, in either format, and
// the summary says how many went.
TEST(BatchFlow, TheOriginalsStayUnlessTheUserSendsThemToTheTrash)
{
    for (const jobs::Format format : {jobs::Format::Classic, jobs::Format::Age})
#ifndef _WIN32  // the Recycle Bin of the tests' Windows is the tester's own Trash
        for (const bool trash : {false, true}) {
#else
        for (const bool trash : {false}) {
#endif
            const std::string what = std::string(format == jobs::Format::Age ? "modern" : "classic") +
                                     (trash ? ", to the Trash" : ", kept");
            TempDir dir;
            WriteFile(dir / "a.txt", "alpha");
            MemoryStore store;
            form::StoreFormat(store, format);
            Scripted ui;
            ui.trash = trash;
            EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Codify, {dir / "a.txt"}, store, ui, CodePage::Windows1252()),
                      0)
                << what;
            EXPECT_EQ(ui.trashOffered, false) << what;
            EXPECT_EQ(ui.told, trash ? "Files protected: 1 of 1.\nOriginals moved to the Trash, each once its "
                                       "protected copy was checked: 1."
                                     : "Files protected: 1 of 1.\nThe plain originals are still where they were.")
                << what;
            EXPECT_EQ(std::filesystem::exists(dir / "a.txt"), !trash) << what;
            if (format == jobs::Format::Age) {
                EXPECT_EQ(Opened(dir / "a.txt.age", "Lluvia-7-Marzo"), "alpha") << what;
            } else {
                EXPECT_EQ(ReadFile(dir / "a.txt.xxx"), Protect("Lluvia-7-Marzo", "alpha")) << what;
            }
        }
}

// Open with Zanfo… where every output stands there and all are kept asks no
// password: there is nothing to do, and it says so. The question names a few
// of the outputs, and how many more there are.
TEST(BatchFlow, NothingLeftToDoAsksNoPassword)
{
    TempDir dir;
    std::vector<std::string> selection;
    for (int n = 1; n <= 8; ++n) {
        const std::string name = dir / std::string("f").append(std::to_string(n));
        WriteFile(name + ".xxx", Protect("pw", "new"));
        WriteFile(name, "earlier");
        selection.push_back(name + ".xxx");
    }
    MemoryStore store;
    Scripted ui;
    EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Decodify, selection, store, ui, CodePage::Windows1252()), 0);
    EXPECT_EQ(ui.asked, std::vector<std::string>{"existing"});
    EXPECT_EQ(ui.told, NoteTexts[BatchNothing]);
    EXPECT_EQ(ui.details, "Skipped (kept as they were): 8.");
    EXPECT_NE(ui.existingText.find(dir / "f5"), std::string::npos) << ui.existingText;
    EXPECT_EQ(ui.existingText.find(dir / "f6"), std::string::npos) << ui.existingText;
    EXPECT_NE(ui.existingText.find("and 3 more"), std::string::npos) << ui.existingText;
    EXPECT_EQ(ReadFile(dir / "f1"), "earlier");
}

// A modern file changed after it was protected is named as damaged, and one
// for people's keys as one, not as files another password opens.
TEST(BatchFlow, ADamagedModernFileOrOneForKeysIsNamedSo)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "alpha");
    MemoryStore store;
    form::StoreFormat(store, jobs::Format::Age);
    Scripted ui;
    ASSERT_EQ(form::RunBatchFlow(jobs::Direction::Codify, {dir / "a.txt"}, store, ui, CodePage::Windows1252()), 0);
    std::string file = ReadFile(dir / "a.txt.age");
    file[file.size() - 2] ^= 1;
    WriteFile(dir / "b.txt.age", file);
    Scripted open;
    EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Decodify, {dir / "b.txt.age"}, store, open, CodePage::Windows1252()), 1);
    EXPECT_EQ(open.details, dir / "b.txt.age" + ": " + NoteTexts[WhyDamaged]);
    EXPECT_FALSE(std::filesystem::exists(dir / "b.txt"));

    // A file for people's keys is named as one: no password opens it, and none is offered for it.
    {
        const std::string plain = "gamma";
        MemorySource in(plain);
        MemorySink sealed;
        age::EncryptFor({age::Identity::Generate().PublicKey()}, in, sealed);
        WriteFile(dir / "c.txt.age", sealed.Bytes());
    }
    Scripted keys;
    EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Decodify, {dir / "c.txt.age"}, store, keys, CodePage::Windows1252()), 1);
    EXPECT_EQ(keys.details, dir / "c.txt.age" + ": " + NoteTexts[WhyForKeys]);
    EXPECT_TRUE(keys.questions.empty()) << "no other password offered";
    EXPECT_FALSE(std::filesystem::exists(dir / "c.txt"));
}

// "Open with Zanfo…" on files for people's keys and a file for a password:
// the key file is asked for first (its dialog offers the one that opened
// files last), opens the file for the user's key, names the one for someone
// else's, and the password then opens the other; a key file protected with
// a passphrase asks for it in the password box.
TEST(BatchFlow, FilesForPeoplesKeysOpenWithTheKeyFilePicked)
{
    TempDir dir;
    const age::Identity mine = age::Identity::Generate(), theirs = age::Identity::Generate();
    const auto sealed = [](const age::Identity& identity, const std::string& plain) {
        MemorySource in(plain);
        MemorySink out;
        age::EncryptFor({identity.PublicKey()}, in, out);
        return out.Bytes();
    };
    const SecretBytes key = age::IdentityText(mine);
    const std::string keyText = std::string(reinterpret_cast<const char*>(key.data()), key.size()) + "\n";
    MemoryStore store;
    for (const bool protectedKeyFile : {false, true}) {
        WriteFile(dir / "mine.txt.age", sealed(mine, "for me"));
        WriteFile(dir / "theirs.txt.age", sealed(theirs, "for them"));
        {
            const std::string plain = "by password";
            MemorySource in(plain);
            MemorySink out;
            age::Encrypt("Lluvia-7-Marzo", in, out, 10);
            WriteFile(dir / "pw.txt.age", out.Bytes());
        }
        if (protectedKeyFile) {
            MemorySource in(keyText);
            MemorySink out;
            age::Encrypt("key words", in, out, 10);
            WriteFile(dir / "key", out.Bytes());
        } else {
            WriteFile(dir / "key", keyText);
        }
        ::chmod((dir / "key").c_str(), 0600);
        Scripted ui;
        ui.keyFile = dir / "key";
        ui.laterPasswords = {"Lluvia-7-Marzo"};
        if (protectedKeyFile) ui.password = "key words";
        EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Decodify, {dir / "mine.txt.age", dir / "theirs.txt.age", dir / "pw.txt.age"},
                                     store, ui, CodePage::Windows1252()),
                  1);
        EXPECT_EQ(ReadFile(dir / "mine.txt"), "for me");
        EXPECT_EQ(ReadFile(dir / "pw.txt"), "by password");
        EXPECT_FALSE(std::filesystem::exists(dir / "theirs.txt"));
        EXPECT_EQ(ui.details, dir / "theirs.txt.age" + ": " + NoteTexts[WhyNoKeyOpens]);
        EXPECT_EQ(ui.asked.front(), "dialog") << "the key file first";
        EXPECT_EQ(ui.dialogs.front().Title, NoteTexts[NoteChooseKeyFile]);
        if (protectedKeyFile) {
            EXPECT_EQ(ui.prompts.front(), "The key file " + dir / "key" + " is protected with a passphrase. Type the passphrase:");
            EXPECT_EQ(ui.dialogs.front().FileName, "key") << "the key file that opened files last is offered";
        }
        std::filesystem::remove(dir / "mine.txt");
        std::filesystem::remove(dir / "pw.txt");
    }
#ifndef _WIN32  // (on Windows a file's access list says who may write it: the files tests cover that)
    // A key file another user may write serves nothing: said, and its files named as for keys.
    ::chmod((dir / "key").c_str(), 0666);
    Scripted shared;
    shared.keyFile = dir / "key";
    EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Decodify, {dir / "mine.txt.age"}, store, shared, CodePage::Windows1252()), 1);
    EXPECT_EQ(shared.notices.front(), "The key file " + dir / "key" + " cannot be used.");
    EXPECT_EQ(shared.details, dir / "mine.txt.age" + ": " + NoteTexts[WhyForKeys]);
    EXPECT_FALSE(std::filesystem::exists(dir / "mine.txt"));
#endif
}

// A run whose files in the modern format take ten seconds or more for their
// keys alone says how long, once the format is known and before the first
// file; a shorter one, or one in the classic format, says nothing of it.
TEST(BatchFlow, ALongWaitForKeysIsSaidBeforeTheRun)
{
    struct Case {
        const char* what;
        jobs::Direction direction;
        std::size_t files;
        std::optional<jobs::Format> choose;
        bool said;
    } cases[] = {
        {"protect 10 files, the modern format chosen", jobs::Direction::Codify, 10, jobs::Format::Age, true},
        {"protect 9 files, the modern format chosen", jobs::Direction::Codify, 9, jobs::Format::Age, false},
        {"protect 10 files in the classic format", jobs::Direction::Codify, 10, jobs::Format::Classic, false},
        {"open 12 modern files", jobs::Direction::Decodify, 12, std::nullopt, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < c.files; ++i) {
            std::string name = dir / "f";
            name.append(std::to_string(i)).append(c.direction == jobs::Direction::Codify ? ".txt" : ".txt.age");
            WriteFile(name, "not much");
            paths.push_back(name);
        }
        MemoryStore store;
        Scripted ui;
        ui.choose = c.choose;
        ui.cancelIn = 1;  // the keys themselves are not waited for
        form::RunBatchFlow(c.direction, paths, store, ui, CodePage::Windows1252());
        ASSERT_FALSE(ui.notices.empty()) << c.what;
        const std::string expected = std::to_string(c.files) + " files in the modern format: about ";
        EXPECT_EQ(ui.notices.front().rfind(expected, 0) == 0, c.said) << c.what << ": " << ui.notices.front();
        if (c.said) {
            EXPECT_EQ(ui.notices.size(), 2u) << c.what << ": the notice, then what came of the run";
        }
    }
}


// The progress label keeps the count whatever the run does for now, and adds
// the time left once a file is done and the run has gone on a few seconds,
// and only where the rest takes ten seconds or more.
TEST(BatchLabel, TheCountStaysAndTheTimeLeftComesOnceItCanBeTold)
{
    using std::chrono::seconds;
    const auto start = std::chrono::steady_clock::now();
    struct Case {
        const char* what;
        std::size_t number;
        seconds after;  // since the first file started
        const char* expected;
    } cases[] = {
        {"the first file", 1, seconds(0), "Deriving the key (1 of 300)"},
        {"one file done, too soon to tell", 2, seconds(2), "Deriving the key (2 of 300)"},
        {"one file done in four seconds", 2, seconds(4), "Deriving the key (2 of 300, about 20 minutes left)"},
        {"a hundred done in a hundred seconds", 101, seconds(100), "Deriving the key (101 of 300, about 3 minutes left)"},
        {"under ten seconds left", 295, seconds(294), "Deriving the key (295 of 300)"},
    };
    for (const Case& c : cases) {
        form::BatchLabel label;
        label.FileStarted(1, 300, start);
        if (c.number > 1) label.FileStarted(c.number, 300, start + c.after);
        EXPECT_EQ(label.Text("Deriving the key"), c.expected) << c.what;
    }
    for (std::size_t i = 0; i < NoteCount; ++i) NoteTexts[i] = LanguageTable[1].notes[i];
    form::BatchLabel label;
    label.FileStarted(1, 3, start);
    label.FileStarted(2, 3, start + seconds(30));
    EXPECT_EQ(label.Text("Calculando"), "Calculando (2 de 3, quedan alrededor de 1 minuto)");
    ResetMessageTexts();
}

// Opening with a password that opens some files and not others: the summary
// offers another password for the rest, as long as each opens some; a file
// of no password is named each time, and a No ends it.
TEST(BatchFlow, AnotherPasswordForTheFilesThisOneDidNotOpen)
{
    TempDir dir;
    WriteFile(dir / "a1.xxx", Protect("first", "alpha"));
    WriteFile(dir / "a2.xxx", Protect("first", "alpha 2"));
    WriteFile(dir / "b.xxx", Protect("second", "beta"));
    WriteFile(dir / "c.xxx", Protect("third", "gamma"));
    const std::vector<std::string> files = {dir / "a1.xxx", dir / "a2.xxx", dir / "b.xxx", dir / "c.xxx"};
    MemoryStore store;
    {
        Scripted ui;
        ui.password = "first";
        ui.laterPasswords = {"second", "nothing"};
        ui.yes = {true, true};
        EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Decodify, files, store, ui, CodePage::Windows1252()), 1);
        EXPECT_EQ(ui.asked, (std::vector<std::string>{"password", "yes or no", "password", "yes or no", "password"}));
        EXPECT_EQ(ui.questions.front(), "Try another password for the files this one did not open (2)?");
        EXPECT_EQ(ui.questions.back(), "Try another password for the files this one did not open (1)?");
        EXPECT_EQ(ui.told, "Files restored: 0 of 1.") << "the last password opened none: no more offers";
        EXPECT_EQ(ui.details, dir / "c.xxx" + ": " + NoteTexts[WhyWrongPassword]);
        EXPECT_EQ(ReadFile(dir / "a2"), "alpha 2");
        EXPECT_EQ(ReadFile(dir / "b"), "beta");
        EXPECT_FALSE(std::filesystem::exists(dir / "c"));
    }
    for (const char* name : {"a1", "a2", "b"}) std::filesystem::remove(dir / name);
    Scripted no;
    no.password = "first";
    EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Decodify, files, store, no, CodePage::Windows1252()), 1);
    EXPECT_EQ(no.asked, (std::vector<std::string>{"password", "yes or no"}));
    EXPECT_EQ(no.told, "Files restored: 2 of 4.");
    EXPECT_FALSE(std::filesystem::exists(dir / "b"));
}

// Protect with Zanfo… for people's keys: every file in the modern format
// whatever format the box last wrote, each opening with each person's key,
// the people named in the summary. No copy can be opened to check it, so the
// originals stay, ticked or not, and the summary says so.
TEST(BatchFlow, ProtectsASelectionForPeoplesKeys)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "alpha");
    WriteFile(dir / "b.txt", "beta");
    std::uint8_t bytes[32];
    std::fill(std::begin(bytes), std::end(bytes), 5);
    const age::Identity ana = age::Identity::FromBytes(bytes);
    std::fill(std::begin(bytes), std::end(bytes), 6);
    const std::string rui = age::RecipientText(age::Identity::FromBytes(bytes).PublicKey());
    MemoryStore store;
    form::StoreFormat(store, jobs::Format::Classic);
    Scripted ui;
    ui.trash = true;
    ui.password = "";
    ui.people = "Ana " + age::RecipientText(ana.PublicKey()) + "\n" + rui + "\n";
    EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Codify, {dir / "a.txt", dir / "b.txt"}, store, ui,
                                 CodePage::Windows1252()),
              0);
    EXPECT_EQ(ui.told, "Files protected: 2 of 2.\nThe plain originals are still where they were.\nProtected for: Ana, " +
                           rui.substr(0, 8) + "\xE2\x80\xA6" + rui.substr(58) + ".");
    EXPECT_EQ(ui.details, "");
    EXPECT_EQ(ui.questions, std::vector<std::string>{}) << "no question of an empty password";
    EXPECT_EQ(dir.Listing(), "a.txt a.txt.age b.txt b.txt.age ");
    for (const auto& [name, plain] : {std::pair{"a.txt.age", "alpha"}, {"b.txt.age", "beta"}}) {
        const std::string file = ReadFile(dir / name);
        MemorySource in(file);
        MemorySink out;
        std::vector<age::Identity> keys;
        keys.push_back(age::Identity::FromBytes(ana.Bytes()));
        EXPECT_EQ(age::DecryptWith(keys, in, out).failure, age::Failure::None) << name;
        EXPECT_EQ(out.Bytes(), plain);
    }
    EXPECT_EQ(store.Read(LanguageKeyPath, "Format"), "classic") << "the password's format is not changed by it";
}

// Open with Zanfo… with a key file of a hardware key whose plugin is not
// installed: each file for keys is named with the plugin and why, in the
// summary's words, and nothing is written.
TEST(BatchFlow, AHardwareKeysPluginThatFailsIsNamedWithWhy)
{
    TempDir dir;
    const age::Identity someone = age::Identity::Generate();
    {
        const std::string plain = "for someone";
        MemorySource in(plain);
        MemorySink out;
        age::EncryptFor({someone.PublicKey()}, in, out);
        WriteFile(dir / "a.txt.age", out.Bytes());
    }
    const std::uint8_t id[20] = {3};
    std::string key = age::ToBech32("age-plugin-zanfonothere-", id, sizeof id);
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    WriteFile(dir / "key", key + "\n");
    ::chmod((dir / "key").c_str(), 0600);
    MemoryStore store;
    Scripted ui;
    ui.keyFile = dir / "key";
    EXPECT_EQ(form::RunBatchFlow(jobs::Direction::Decodify, {dir / "a.txt.age"}, store, ui, CodePage::Windows1252()), 1);
    EXPECT_EQ(ui.details, dir / "a.txt.age" + ": the plugin age-plugin-zanfonothere failed: not found on the PATH");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.txt"));
}
