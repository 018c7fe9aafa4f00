// The main window's rules, as both windows (Qt on Linux, Win32 on Windows)
// have them: tested once, on every platform, with a scripted window.
#include "form/Form.h"

#include <gtest/gtest.h>

#include <cctype>
#include <deque>
#include <filesystem>

#include "lang/LanguageTable.h"
#include "lang/MessageTexts.h"
#include "base/Error.h"
#include "support/MemoryStore.h"
#include "support/TempDir.h"

using namespace zanfo;
using form::Button;
using form::Form;
using form::OpenDialog;

namespace {

#ifdef _WIN32
// Expected paths are joined with the platform's own separator, so the same expectations hold on
// Windows and elsewhere.
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

// A window without a toolkit: its two boxes, where the focus went, what it
// showed, and scripted answers to its dialogs (none queued: Cancel).
class ScriptedView final : public form::FormView {
public:
    // Both boxes are kept as last set, so a test reads the form's proposal from in and out after
    // each call.
    void SetFileBoxes(const std::string& in, const std::string& out) override
    {
        this->in = in;
        this->out = out;
    }
    void Focus(Button button) override { focus = button; }
    // Each dialog is recorded as the form passed it, title and preset file name included, and is
    // answered with the next queued pick; an empty queue answers nullopt, which the form takes as
    // Cancel.
    std::optional<std::string> RunDialog(const OpenDialog& dialog) override
    {
        dialogs.push_back(dialog);
        if (picks.empty()) return std::nullopt;
        std::string pick = picks.front();
        picks.pop_front();
        return pick;
    }
    // Messages are appended rather than replaced, so a test can check every one shown and their
    // order.
    void ShowInformation(const std::string& text) override { shown.push_back(text); }

    std::string in, out;
    // Stays empty until the form moves the focus; a cancelled pick leaves it unset.
    std::optional<Button> focus;
    // Consumed front first, one per dialog run.
    std::deque<std::string> picks;
    std::vector<OpenDialog> dialogs;
    std::vector<std::string> shown;
};

// The places of a test: proposals into a folder of its own.
struct Place {
    // Members are built in declaration order, so dir and view exist before the form's initializer
    // uses them.
    TempDir dir;
    ScriptedView view;
    // The first place, with its closing separator, is where protected names are proposed and
    // becomes OpenDialog2's start folder without that separator; the second is OpenDialog1's start
    // folder.
    Form form{view, {dir / "OutPut" + kSep, dir.Path()}};
};

}  // namespace

// Worked cases: "report.pdf.xxx" gives "report.pdf" and "data.bin" gives "data", while "x.xx", a
// name with no dot and an empty path give no proposal at all.
TEST(Form, ProposedNames)
{
    const struct {
        std::string path, plain;
    } plain[] = {
        {"report.pdf.xxx", "report.pdf"}, {"a.XXX", "a"}, {"data.bin", "data"}, {"año.ñxx", "año"},
        {"x.xx", ""}, {"abc", ""}, {"", ""},
    };
    for (const auto& c : plain) EXPECT_EQ(form::ProposePlainName(c.path), c.plain) << c.path;
    // Only the file name of the source is kept and ".xxx" appended: folder "F/" with
    // "a/b/report.doc" gives "F/report.doc.xxx".
    EXPECT_EQ(form::ProposeProtectedName("F" + kSep, "a" + kSep + "b" + kSep + "report.doc"), "F" + kSep + "report.doc.xxx")
        << "the file's own extension stays";
    EXPECT_EQ(form::NameOf("plain"), "plain");
    // A pick ending in a separator and a single space, the preset blank accepted with Enter,
    // counts as no file.
    EXPECT_TRUE(form::IsBlankPick("folder" + kSep + " "));
    EXPECT_FALSE(form::IsBlankPick("folder" + kSep + "a"));
}

TEST(Form, TheTwoDialogsAndTheirTitlesInEveryLanguage)
{
    Place s;
    EXPECT_EQ(s.form.OpenDialog1.Title, "Select File");
    EXPECT_EQ(s.form.OpenDialog1.Filter, "*.*|*.*");
    EXPECT_EQ(s.form.OpenDialog1.DefaultExt, "*.*");
    EXPECT_EQ(s.form.OpenDialog1.InitialDir, s.dir.Path());
    EXPECT_EQ(s.form.OpenDialog2.Title, "Open File");
    EXPECT_EQ(s.form.OpenDialog2.Filter, "Zanfo|*.xxx;*.age");
    EXPECT_EQ(s.form.OpenDialog2.DefaultExt, "*.xxx");
    std::string proposals = s.dir / "OutPut";
#ifdef _WIN32
    // The drive letter is lowered to match the expected start folder.
    proposals[0] = char(std::tolower(proposals[0]));  // "c:\", as the Windows builds wrote it
#endif
    EXPECT_EQ(s.form.OpenDialog2.InitialDir, proposals) << "without its closing separator";
    EXPECT_EQ(s.form.OpenDialog1.FileName, "");
    // For every language, setting either dialog's caption reports success and the title reads back
    // exactly as given.
    for (const LanguageTexts& t : LanguageTable) {
        EXPECT_TRUE(s.form.SetCaption(LanguageItem::OpenDialog1, t.openDialog1Title));
        EXPECT_TRUE(s.form.SetCaption(LanguageItem::OpenDialog2, t.openDialog2Title));
        EXPECT_EQ(s.form.OpenDialog1.Title, t.openDialog1Title);
        EXPECT_EQ(s.form.OpenDialog2.Title, t.openDialog2Title);
    }
    // Button captions are refused, and SetCaption reports that with false.
    EXPECT_FALSE(s.form.SetCaption(LanguageItem::B_C, "Codify File")) << "the buttons are the window's";
#ifdef _WIN32
    const form::Places places = form::SystemPlaces();
    EXPECT_EQ(places.defaultOutputFolder, "C:\\tarvi.example\\Zanfo\\OutPut\\");
    ScriptedView view;
    EXPECT_EQ(Form(view, places).OpenDialog2.InitialDir, "c:\\tarvi.example\\Zanfo\\OutPut");
    EXPECT_EQ(Form(view, places).OpenDialog1.InitialDir, "c:\\");
#endif
}

TEST(Form, NewFileProposesAProtectedNameInTheOutputFolder)
{
    Place s;
    // No pick is queued, so the dialog answers Cancel and neither the boxes nor the focus change.
    s.form.NewFile();  // cancelled
    EXPECT_EQ(s.view.in, "");
    EXPECT_FALSE(s.view.focus);
    // The blank pick leaves the boxes empty and OpenDialog1's preset file name untouched.
    s.view.picks = {s.dir.Path() + kSep + " "};  // Enter on the preset blank
    s.form.NewFile();
    EXPECT_EQ(s.view.in, "") << "a blank pick is no file";
    EXPECT_EQ(s.form.OpenDialog1.FileName, "");

    // The picked file is not created; the output is proposed in the OutPut folder, which the first
    // proposal creates, and the preset becomes " " for the next pick.
    s.view.picks = {s.dir / "report.doc"};  // need not exist
    s.form.NewFile();
    EXPECT_EQ(s.view.in, s.dir / "report.doc");
    EXPECT_EQ(s.view.out, s.dir / "OutPut" + kSep + "report.doc.xxx");
    EXPECT_EQ(s.view.focus, Button::Codify);
    EXPECT_EQ(s.form.OpenDialog1.FileName, " ") << "preset after a completed pick";
    EXPECT_TRUE(std::filesystem::is_directory(PathOf(s.dir / "OutPut"))) << "made on the first proposal";
    EXPECT_EQ(s.view.dialogs.back().Title, "Select File");
}

TEST(Form, OpenFileProposesThePlainNameBesideIt)
{
    Place s;
    s.view.picks = {s.dir / "notes.txt.xxx"};
    // OpenFile runs OpenDialog2 and proposes the plain name in the protected file's own folder,
    // setting only that dialog's preset.
    s.form.OpenFile();
    EXPECT_EQ(s.view.in, s.dir / "notes.txt.xxx");
    EXPECT_EQ(s.view.out, s.dir / "notes.txt");
    EXPECT_EQ(s.view.focus, Button::Decodify);
    EXPECT_EQ(s.form.OpenDialog2.FileName, " ");
    EXPECT_EQ(s.form.OpenDialog1.FileName, "") << "each dialog keeps its own";
}

// A protected file is put ready for Decodify; any other file (Open with Zanfo
// on a document) for Codify, its output where New File would propose it.
TEST(Form, TheFirstArgumentPresetsAnExistingFileForTheRightButton)
{
    Place s;
    WriteFile(s.dir / "secret.pdf.xxx", "x");
    WriteFile(s.dir / "letter.age", "x");
    WriteFile(s.dir / "informe.pdf", "x");
    std::filesystem::create_directory(PathOf(s.dir / "folder.xxx"));
    const std::string proposals = s.dir / "OutPut" + kSep;
    // Each case gets a fresh view and form; the program name alone, a missing file or a folder
    // leave both boxes empty, and any argument after the first is ignored.
    const struct {
        std::vector<std::string> arguments;
        jobs::Format format;
        std::string in, out;
        std::optional<Button> focus;
    } cases[] = {
        {{"zanfo"}, jobs::Format::Classic, "", "", {}},
        {{"zanfo", s.dir / "missing.xxx"}, jobs::Format::Classic, "", "", {}},
        {{"zanfo", s.dir / "folder.xxx"}, jobs::Format::Classic, "", "", {}},
        {{"zanfo", s.dir / "secret.pdf.xxx", "ignored"}, jobs::Format::Classic, s.dir / "secret.pdf.xxx",
         s.dir / "secret.pdf", {}},
        {{"zanfo", s.dir / "letter.age"}, jobs::Format::Classic, s.dir / "letter.age", s.dir / "letter", {}},
        {{"zanfo", s.dir / "informe.pdf"}, jobs::Format::Classic, s.dir / "informe.pdf", proposals + "informe.pdf.xxx",
         Button::Codify},
        {{"zanfo", s.dir / "informe.pdf"}, jobs::Format::Age, s.dir / "informe.pdf", proposals + "informe.pdf.age",
         Button::Codify},
    };
    for (const auto& c : cases) {
        ScriptedView view;
        Form form(view, {proposals, s.dir.Path()});
        // The format is set before FirstArgument because a Codify proposal ends in ".xxx" or
        // ".age" according to it; a protected input gets no focus, per the table.
        form.format = c.format;
        form.FirstArgument(c.arguments);
        EXPECT_EQ(view.in, c.in) << c.arguments.size();
        EXPECT_EQ(view.out, c.out);
        EXPECT_EQ(view.focus, c.focus) << c.out;
    }
}

TEST(Form, ADropOfOneFileIsTakenAsThePickersTakeIt)
{
    Place s;
    WriteFile(s.dir / "a.XXX", "x");
    WriteFile(s.dir / "b.txt", "x");
    std::filesystem::create_directory(PathOf(s.dir / "folder"));
    // A drop is refused when empty, when it holds a folder, or when any of its paths does not
    // exist.
    EXPECT_FALSE(Form::Droppable({}));
    EXPECT_FALSE(Form::Droppable({s.dir / "folder"}));
    EXPECT_FALSE(Form::Droppable({s.dir / "b.txt", s.dir / "missing"}));

    // The extension is matched without regard to case, so "a.XXX" is taken as protected and its
    // plain name "a" proposed beside it.
    s.form.Drop({s.dir / "a.XXX"});
    EXPECT_EQ(s.view.out, s.dir / "a");
    EXPECT_EQ(s.view.focus, Button::Decodify);
    s.form.Drop({s.dir / "b.txt"});
    EXPECT_EQ(s.view.out, s.dir / "OutPut" + kSep + "b.txt.xxx");
    EXPECT_EQ(s.view.focus, Button::Codify);
    EXPECT_EQ(s.form.OpenDialog1.FileName, "") << "a drop is no pick with a dialog";

    // Several files only show the one-file notice; the boxes keep the previous drop's values.
    s.form.Drop({s.dir / "a.XXX", s.dir / "b.txt"});
    EXPECT_EQ(s.view.shown, std::vector<std::string>{NoteTexts[NoteOneFileAtATime]});
    EXPECT_EQ(s.view.in, s.dir / "b.txt") << "several files change nothing";
}

// The modern format: a .age file is a protected one; with it chosen, New File
// and a drop propose NAME.age. The choice is kept per user, and anything but
// "age" stored (or a store that fails) is the classic format.
TEST(Form, TheModernFormat)
{
    Place s;
    WriteFile(s.dir / "m.Age", "x");
    WriteFile(s.dir / "b.txt", "x");
    // ".Age" is likewise a protected file whatever its case.
    s.form.Drop({s.dir / "m.Age"});
    EXPECT_EQ(s.view.out, s.dir / "m");
    EXPECT_EQ(s.view.focus, Button::Decodify);
    // With the modern format chosen, both a drop and New File propose ".age" in the OutPut folder.
    s.form.format = jobs::Format::Age;
    s.form.Drop({s.dir / "b.txt"});
    EXPECT_EQ(s.view.out, s.dir / "OutPut" + kSep + "b.txt.age");
    s.view.picks = {s.dir / "report.doc"};
    s.form.NewFile();
    EXPECT_EQ(s.view.out, s.dir / "OutPut" + kSep + "report.doc.age");

    // An empty store reads as the classic format.
    MemoryStore store;
    EXPECT_EQ(form::StoredFormat(store), jobs::Format::Classic);
    form::StoreFormat(store, jobs::Format::Age);
    EXPECT_EQ(store.Read(LanguageKeyPath, "Format"), "age");
    EXPECT_EQ(form::StoredFormat(store), jobs::Format::Age);
    // Only the exact value "age" selects the modern format; upper case with a trailing space reads
    // as classic.
    store.Write(LanguageKeyPath, "Format", "AGE ");
    EXPECT_EQ(form::StoredFormat(store), jobs::Format::Classic);
    // A store whose Read throws still yields the classic format: StoredFormat does not let the
    // error out.
    class Unreadable final : public LanguageStore {
        void Write(const std::string&, const std::string&, const std::string&) override {}
        std::string Read(const std::string&, const std::string& name) override { throw zanfo::Error("Invalid data type for '" + name + "'"); }
    } unreadable;
    EXPECT_EQ(form::StoredFormat(unreadable), jobs::Format::Classic);
}
