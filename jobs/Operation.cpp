#include "Operation.h"

#include "ErrorNote.h"

#include "format/Cancel.h"

#include "Job.h"
#include "KeyFile.h"
#include "People.h"
#include "Plugins.h"
#include "plugin/Plugin.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "base/Quote.h"
#include "format/CodePage.h"
#include "crypto/Wipe.h"
#include "format/age/Keys.h"

namespace zanfo {
namespace {

// What tells the two operations apart.
struct Kind {
    jobs::Direction direction;
    MessageId openFailed;
    MessageId prompt;
    MessageId success;
    NoteId running;
};

const Kind& KindOf(OperationKind kind)
{
    static const Kind codify{jobs::Direction::Codify, MsgCodifyOpenFailed, MsgCodifyPrompt, MsgFileCodified,
                             NoteCodifying};
    static const Kind decodify{jobs::Direction::Decodify, MsgDecodifyOpenFailed, MsgDecodifyPrompt, MsgFileDecoded,
                               NoteDecodifying};
    return kind == OperationKind::Codify ? codify : decodify;
}

// The text with %1, %2, ... put in, in one pass: what is put in is never read again.
std::string Filled(const std::string& text, std::initializer_list<std::string> values)
{
    std::string filled;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t n = i + 1 < text.size() ? std::size_t(text[i + 1] - '1') : values.size();
        if (text[i] == '%' && n < values.size()) {
            filled += values.begin()[n];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

std::string WithPath(const std::string& text, const std::string& path) { return Filled(text, {path}); }

std::string WithTwo(const std::string& text, const std::string& first, const std::string& second)
{
    return Filled(text, {first, second});
}

plugin::PluginUi& PluginUiOf(OperationHost& host)
{
    plugin::PluginUi* ui = host.Plugins();
    return ui ? *ui : jobs::NoPluginUi();
}

// A file's name without its folder.
std::string NameOf(const std::string& path)
{
#ifdef _WIN32
    const auto slash = path.find_last_of("\\/:");
#else
    const auto slash = path.rfind('/');
#endif
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The success box's detail: where the file went, and what became of the one
// that stood there.
std::string Detail(OperationHost& host, const jobs::Outcome& outcome)
{
    std::string detail = WithPath(host.Text(NoteSavedAs), QuotedName(outcome.fullPath));
    for (const auto& [happened, note] :
         {std::pair{outcome.commit.movedAside, NoteInTrash}, {outcome.commit.otherLinks, NoteOtherLinks},
          {outcome.commit.ownerNotKept, NoteOwnerNotKept}})
        if (happened) detail.append(1, '\n').append(host.Text(note));
    return detail;
}

// The error a run ended with, in the host's language where Zanfo has words for it.
IoError Told(OperationHost& host, const IoError& error, const std::string& in, const std::string& out)
{
    const auto said = [&](NoteId note, const std::string& path) {
        return IoError(error.Code(), WithPath(host.Text(note), QuotedName(path)), error.Reason());
    };
    switch (error.Reason()) {
    case IoError::Why::NameTaken: return said(NoteNameTaken, out);
    case IoError::Why::NotTheFileChecked: return said(NoteNotTheFileChecked, out);
    case IoError::Why::InputChanged: return said(NoteInputChanged, in);
    default: break;
    }
    // The system's words for a common error are English: Zanfo's are the
    // user's language's. A full disk keeps the words it has.
    const std::optional<NoteId> note = ErrorNote(error.Code());
    if (note && *note != ErrDiskFull && error.Reason() == IoError::Why::Platform && !host.Text(*note).empty())
        return IoError(error.Code(), host.Text(*note), error.Reason());
    return error;
}

// The window as the job's host: the Trash and the question before a file is
// lost, its threads and ciphers, its progress dialog.
class WindowJob final : public jobs::JobHost {
public:
    WindowJob(OperationHost& host, const Kind& kind) : host_(host), kind_(kind) {}
    ReplaceRule Replacing() override
    {
        ReplaceRule rule;
        rule.toTrash = host_.TrashReplaced();
        rule.forGood = [this](const std::string& path) { return host_.ReplaceForGood(path); };
        return rule;
    }
    unsigned Threads() override { return host_.Threads(); }
    std::unique_ptr<TDCP_blockcipher> NewCipher() override { return host_.NewCipher(); }
    void RunStarted(const std::string& input, std::uint64_t total) override
    {
        host_.RunStarted(WithPath(host_.Text(kind_.running), QuotedName(NameOf(input))), total);
    }
    void Progress(std::uint64_t done) override { host_.Progress(done); }
    void Deriving(bool started) override
    {
        host_.Deriving(WithPath(host_.Text(NoteDeriving), QuotedName(NameOf(input_))), started);
    }
    void RunEnded() override { host_.RunEnded(); }
    void SetInput(const std::string& input) { input_ = input; }

private:
    OperationHost& host_;
    const Kind& kind_;
    std::string input_;
};

// The output name for `format`: a name New File proposed for the other format
// (it ends in the other's extension) takes this one's instead.
std::string OutputFor(jobs::Format format, const std::string& out)
{
    const jobs::Format other = format == jobs::Format::Age ? jobs::Format::Classic : jobs::Format::Age;
    if (out.size() <= 4 || !jobs::HasExtension(out, other)) return out;
    return out.substr(0, out.size() - 4) + jobs::ExtensionOf(format);
}

// What the checks before the password found, said; false when the run ends here.
bool Checked(OperationHost& host, const Kind& kind, const jobs::Checked& checked)
{
    switch (checked.problem) {
    case jobs::Checked::Problem::None: return true;
    case jobs::Checked::Problem::SameFile:
        host.ShowInformation(host.Text(MsgSameFiles));
        host.FocusOutFileBox();
        return false;
    default:  // the input cannot be opened, or the output created
        host.ShowInformation(host.Text(kind.openFailed));
        return false;
    }
}

// What a run came to, said; `opened`: more to say of a file that opened.
void Report(OperationHost& host, const Kind& kind, const jobs::Outcome& outcome, const std::string& in,
            const std::string& out, const std::string& opened = {})
{
    switch (outcome.kind) {
    case jobs::Outcome::Kind::Done:
        host.ShowMessage(host.Text(kind.success), Detail(host, outcome) + opened);
        host.ClearFileBoxes();
        return;
    case jobs::Outcome::Kind::WrongPassword:
        if (outcome.forKeys)
            host.ShowMessage(WithPath(host.Text(NoteForKeys), QuotedName(NameOf(in))));
        else
            host.ShowMessage(host.Text(MsgPasswordIncorrect), host.Text(NoteNothingWritten));
        host.ClearFileBoxes();
        return;
    case jobs::Outcome::Kind::Damaged:
        host.ShowMessage(WithPath(host.Text(NoteDamaged), QuotedName(NameOf(in))));
        host.ClearFileBoxes();
        return;
    case jobs::Outcome::Kind::NotCarried: throw Error("The password holds a character that Zanfo passwords cannot carry");
    case jobs::Outcome::Kind::Interrupted:
        // Cancel: said, so that the user knows what is on the disk. A signal
        // that ends the program says nothing: the program is going.
        if (!cancelRequested)
            host.ShowInformation(host.Text(outcome.outputExisted ? NoteCancelledEarlierKept : NoteCancelled));
        return;
    case jobs::Outcome::Kind::KeptEarlier:  // No to replacing the earlier file for good
        host.ShowInformation(host.Text(NoteEarlierKept));
        return;
    case jobs::Outcome::Kind::InputFailed:
    case jobs::Outcome::Kind::OutputFailed:
        host.ShowInformation(host.Text(kind.openFailed));
        return;
    case jobs::Outcome::Kind::Failed:
        if (!outcome.plugin.empty()) {  // nothing was written
            const std::string text = Filled(host.Text(PluginFailed), {QuotedName(NameOf(in)), outcome.plugin,
                                                                      host.Text(jobs::PluginWhyNote(outcome.failure->what()))});
            const std::string said = jobs::PluginWords(outcome.pluginSaid);
            host.ShowMessage(text, said.empty() ? std::string() : WithTwo(host.Text(PluginSaid), outcome.plugin, said));
            return;
        }
        throw Told(host, *outcome.failure, in, out);
    }
}

// Why a key file cannot be used, in the host's words.
std::string WhyUnusable(OperationHost& host, const jobs::KeyFileProblem& problem, const std::string& in,
                        const std::string& out)
{
    if (const auto note = jobs::KeyFileRefusalNote(problem)) return host.Text(*note);
    return Told(host, IoError::FromErrno(problem.error), in, out).what();
}

// Decodify of a file protected for people's keys: the user's key file asked
// for (and its passphrase, where it has one), the file opened with its keys,
// and which of them opened it said.
void OpenWithKeyFile(OperationHost& host, const Kind& kind, const jobs::JobSpec& what, const jobs::Checked& checked,
                     WindowJob& job)
{
    const std::optional<std::string> path = host.AskKeyFile();
    if (!path) return;
    const std::string name = QuotedName(*path);
    jobs::KeyFile keys;
    const jobs::KeyFileProblem problem = jobs::ReadKeyFile(
        *path,
        [&](PasswordText& passphrase) {
            std::optional<std::string> typed =
                host.AskPassword(WithPath(host.Text(NoteKeyFilePassphrase), name), OperationHost::PasswordFor::OpeningModern);
            if (!typed) return false;
            for (const char c : *typed) passphrase.Push(c);
            SecureZero(typed->data(), typed->size());
            return true;
        },
        keys);
    using P = jobs::KeyFileProblem::Kind;
    switch (problem.kind) {
    case P::None: break;
    case P::NoPassphrase: return;  // Cancel
    case P::Unreadable:
        host.ShowMessage(WithPath(host.Text(jobs::KeyFileProblemNote(problem)), name),
                         WhyUnusable(host, problem, what.input, what.output));
        return;
    default: host.ShowMessage(WithPath(host.Text(jobs::KeyFileProblemNote(problem)), name)); return;
    }
    // A hardware key's secret key is its plugin's to use.
    const jobs::PluginPrograms programs = jobs::ProgramsOf({}, std::move(keys.plugins), PluginUiOf(host));
    jobs::RunPassword password;
    password.identities = &keys.identities;
    password.programs = &programs.running;
    const jobs::Outcome outcome = jobs::Run(what, checked, password, host.Cipher(), job);
    if (outcome.kind == jobs::Outcome::Kind::WrongPassword) {
        host.ShowMessage(WithPath(host.Text(NoteNoKeyOpens), name));
        host.ClearFileBoxes();
        return;
    }
    std::string opened;
    if (outcome.kind == jobs::Outcome::Kind::Done) {
        host.KeyFileOpened(*path);
        if (outcome.openedWith)
            opened += "\n" + WithPath(host.Text(NoteOpenedWithKey),
                                      age::RecipientText(keys.identities[*outcome.openedWith].PublicKey()));
        if (keys.othersMayRead) opened += "\n" + WithPath(host.Text(NoteKeyFileOthersRead), name);
    }
    Report(host, kind, outcome, what.input, what.output, opened);
}

// Codify for the people the user listed: the modern format, a stanza for
// each one's public key, and the success box names them.
void ProtectForPeople(OperationHost& host, const Kind& kind, jobs::JobSpec& what, jobs::Checked& checked,
                      WindowJob& job, const std::string& list)
{
    jobs::People people = jobs::ReadPeople(list);
    if (people.badLine || people.shown.empty()) {
        // The box lets no such list through; one that changed on the way is refused all the same.
        host.ShowMessage(!people.badLine
                             ? host.Text(PeopleNone)
                             : WithTwo(host.Text(PeopleBadLine), std::to_string(people.badLine),
                                       host.Text(people.why)));
        return;
    }
    what.format = jobs::Format::Age;
    const std::string out = what.output;
    if (const std::string named = OutputFor(what.format, out); named != out) {
        what.output = named;
        checked = jobs::Check(what, job);
        if (!Checked(host, kind, checked)) return;
    }
    const jobs::PluginPrograms programs = jobs::ProgramsOf(std::move(people.plugins), {}, PluginUiOf(host));
    jobs::RunPassword keys;
    keys.recipients = &people.keys;
    keys.programs = &programs.running;
    Report(host, kind, jobs::Run(what, checked, keys, host.Cipher(), job), what.input, what.output,
           "\n" + WithPath(host.Text(ProtectedFor), jobs::PeopleShown(people)));
}

}  // namespace

void RunOperation(OperationKind operation, OperationHost& host)
{
    const Kind& kind = KindOf(operation);
    const std::string in = host.InFileName();
    if (in.empty()) return;
    std::string out = host.OutFileName();
    if (out.empty()) return;

    jobs::JobSpec what;
    what.input = in;
    what.output = out;
    what.direction = kind.direction;
    what.tellWhere = true;
    WindowJob job(host, kind);
    job.SetInput(in);
    jobs::Checked checked = jobs::Check(what, job);
    if (!Checked(host, kind, checked)) return;

    // A file for people's keys opens with a key file, not a password.
    if (operation == OperationKind::Decodify && jobs::ForPeoplesKeys(in)) {
        OpenWithKeyFile(host, kind, what, checked, job);
        return;
    }

    // Cancel ends the run: nothing is written, the boxes keep their names.
    const auto use = operation == OperationKind::Codify                   ? OperationHost::PasswordFor::Protecting
                     : jobs::FormatOfFile(in) == jobs::Format::Age ? OperationHost::PasswordFor::OpeningModern
                                                                   : OperationHost::PasswordFor::OpeningClassic;
    std::optional<std::string> typed = host.AskPassword(host.Text(kind.prompt), use);
    if (!typed) return;
    if (operation == OperationKind::Codify)
        if (const std::optional<std::string> people = host.PeoplesKeys()) {
            SecureZero(typed->data(), typed->size());
            ProtectForPeople(host, kind, what, checked, job, *people);
            return;
        }
    // The typed text as it is (the modern format's), and as the code page's
    // bytes (the classic format's) when it can be.
    PasswordText text;
    for (const char c : *typed) text.Push(c);
    PasswordBytes password;
    const bool usable = Utf8ToPassword(*typed, host.PasswordCodePage(), password);
    SecureZero(typed->data(), typed->size());
    if (operation == OperationKind::Codify) {
        what.format = host.CodifyFormat();
        if (what.format == jobs::Format::Classic && !usable)
            throw Error("The password holds a character that Zanfo passwords cannot carry");
        // An empty line is still a password, but never one taken for a new
        // file unasked: every refused keystroke can leave the box empty.
        // Decodify takes it at once, as it takes any other.
        if (text.Empty() && !host.ProtectWithEmptyPassword()) return;
        // The format chosen in the password box names the output; the new
        // name is checked as the first was.
        if (const std::string named = OutputFor(what.format, out); named != out) {
            what.output = out = named;
            checked = jobs::Check(what, job);
            if (!Checked(host, kind, checked)) return;
        }
    }

    std::optional<RunKey> key;
    if (usable) key.emplace(host.Cipher(), password.View());
    const jobs::RunPassword keys{key ? &*key : nullptr, text.View()};
    Report(host, kind, jobs::Run(what, checked, keys, host.Cipher(), job), in, out);
}

}  // namespace zanfo
