#include "Runner.h"

#include "jobs/Plugins.h"
#include "jobs/ErrorNote.h"
#include "Keys.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Password.h"
#include "Texts.h"
#include "form/Form.h"
#include "base/Quote.h"
#include "crypto/Blowfish.h"
#include "files/Platform.h"
#include "format/Cancel.h"
#include "strength/Strength.h"
#include "terminal/Terminal.h"

namespace zanfo::cli {
namespace {

// A name as zanfo-cli prints it: quoted when it would speak to the terminal.
std::string Q(const std::string& name) { return QuotedName(name); }



#ifdef _WIN32
constexpr bool kAnsiTextIsUsual = true;
#else
constexpr bool kAnsiTextIsUsual = false;
#endif

// One line on standard error when a password typed for codify is below the
// middle strength: it informs, and never stops the run.
void WarnIfWeak(const TypedPassword& password, jobs::Format format)
{
    if (password.text.Empty()) return Say(T("warning: the password is empty: anyone can open the file"));
    const Strength strength =
        EstimateStrength(password.inCodePage ? password.bytes.View() : password.text.View(),
                         format == jobs::Format::Age ? GuessCost::Modern : GuessCost::Classic);
    if (strength.level >= StrengthLevel::Fair) return;
    Say(T("warning: a weak password: one graphics card would guess it in %1",
          {form::GuessTimeText(RoundedTime(strength.secondsToGuess), CurrentLanguage())}));
}

std::string DefaultOutput(const Options& options, const std::string& input)
{
    if (options.output) return *options.output;
    if (input == kStream) return kStream;
    if (options.command == Command::Codify) return input + jobs::ExtensionOf(options.format);
    // A bare ".xxx" is no name with an ending.
    if (options.command == Command::Decodify && input.size() > 4 && jobs::EndsAsProtected(input))
        return input.substr(0, input.size() - 4);
    return {};
}

// The regular files below `folder` that the command takes, in name order:
// not protected files (.xxx, .age) to codify, only them otherwise.
std::vector<FoundFile> FilesBelow(const Options& options, const std::string& folder)
{
    std::string error;
    std::vector<FoundFile> files = zanfo::FilesBelow(folder, error);
    if (!error.empty()) Say(T("cannot read all of %1: %2", {Q(folder), error}));
    std::erase_if(files, [&](const FoundFile& file) {
        return jobs::EndsAsProtected(file.path) == (options.command == Command::Codify);
    });
    return files;
}

// zanfo-cli as the host of a job: the question before an existing output is
// replaced, the terminal that protected bytes never go to.
class CliJob final : public jobs::JobHost {
public:
    CliJob(const Options& options, Runner::Consent& consent, bool several)
        : options_(options), consent_(consent), several_(several)
    {
    }
    // The user was asked and said no (or stop): the file is skipped, not failed.
    bool declined = false;
    bool AgreeToReplace(const std::string& output) override
    {
        if (options_.force || consent_ == Runner::Consent::All) return true;
        if (consent_ == Runner::Consent::Stopped || !IsTerminal(Stream::Input)) return false;
        if (!several_) {
            const bool yes = AskOnTerminal(T("%1 exists; replace it? [y/N] ", {Q(output)})) == 'y';
            declined = !yes;
            return yes;
        }
        switch (AskOnTerminal(T("%1 exists; replace it? [y]es, [n]o, [a]ll, [q]uit: ", {Q(output)}))) {
        case 'y': return true;
        case 'a': consent_ = Runner::Consent::All; return true;
        case 'q': consent_ = Runner::Consent::Stopped; return false;
        default: declined = true; return false;
        }
    }
    bool OutputIsTerminal() override { return IsTerminal(Stream::Output); }

private:
    const Options& options_;
    Runner::Consent& consent_;
    bool several_;
};

// zanfo-cli as the host of a run: its threads, its ciphers, its progress.
class CliRun final : public jobs::JobHost {
public:
    CliRun(unsigned threads, std::uint64_t derivationMemory, LaterFlush& later,
           const std::function<void(std::uint64_t)>& progress, const std::function<void(bool)>& deriving)
        : threads_(threads), derivationMemory_(derivationMemory), later_(later), progress_(progress), deriving_(deriving)
    {
    }
    ReplaceRule Replacing() override
    {
        ReplaceRule rule;
        rule.flushLater = &later_;
        return rule;
    }
    std::uint64_t DerivationMemory() override { return derivationMemory_; }
    unsigned Threads() override { return threads_; }
    std::unique_ptr<TDCP_blockcipher> NewCipher() override { return std::make_unique<TDCP_blowfish>(); }
    void Progress(std::uint64_t done) override
    {
        if (progress_) progress_(done);
    }
    void Deriving(bool started) override
    {
        if (deriving_) deriving_(started);
    }

private:
    unsigned threads_;
    std::uint64_t derivationMemory_;
    LaterFlush& later_;
    const std::function<void(std::uint64_t)>& progress_;
    const std::function<void(bool)>& deriving_;
};

}  // namespace

void Say(const std::string& text) { std::fprintf(stderr, "zanfo-cli: %s\n", text.c_str()); }

// The system's common errors in the language in use (the system's own words
// are English, whatever the language).
std::string ErrorText(int error)
{
    const std::optional<NoteId> note = ErrorNote(error);
    const char* words = note ? TextsOf(CurrentLanguage()).notes[*note] : "";
    return *words ? words : std::strerror(error);
}

// The work the arguments describe; a name that cannot be worked on is
// reported and counted as failed.
std::vector<Job> Runner::Plan()
{
    std::vector<Job> jobs;
    for (const std::string& input : options_.inputs) {
        if (input != kStream && IsFolder(input)) {
            if (!options_.recursive) {
                Fail(T("%1 is a folder (-r takes the files below it)", {Q(input)}));
                continue;
            }
            for (FoundFile& file : FilesBelow(options_, input)) {
                Job job;
                job.output = DefaultOutput(options_, file.path);
                job.input = std::move(file.path);
                job.found = std::move(file.found);
                jobs.push_back(std::move(job));
            }
            continue;
        }
        std::string output = DefaultOutput(options_, input);
        if (output.empty() && options_.command == Command::Decodify) {
            Fail(T("%1: cannot guess the output name (it does not end in .xxx or .age); name it with -o", {Q(input)}));
            continue;
        }
        Job job;
        job.input = input;
        job.output = std::move(output);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

void Runner::Examine(Job& job) const
{
    // Whether an existing output may be replaced is asked in Accept.
    class Examining final : public jobs::JobHost {
        bool OutputIsTerminal() override { return IsTerminal(Stream::Output); }
    } host;
    job.checked = jobs::Check(JobOf(job), host);
    job.regularInput = job.found || (job.input != kStream && RegularFileSize(job.input).has_value());
}

bool Runner::Accept(Job& job, bool several)
{
    bool declined = false;
    if (job.checked.problem == jobs::Checked::Problem::None && job.checked.outputExists) {
        CliJob host(options_, consent_, several);
        if (!host.AgreeToReplace(job.output)) job.checked.problem = jobs::Checked::Problem::NotAgreed;
        declined = host.declined;
    }
    using P = jobs::Checked::Problem;
    switch (job.checked.problem) {
    case P::None: return true;
    case P::SameFile: Fail(T("%1: the input and the output are the same file", {Q(job.input)})); break;
    case P::InputFailed:
        Fail(T("cannot open %1: %2",
               {Q(job.input), job.checked.refusal ? T(job.checked.refusal) : ErrorText(job.checked.error)}));
        break;
    case P::OutputToTerminal:
        Fail(T("%1: protected bytes are not written to a terminal; name an output with -o", {Q(job.input)}));
        break;
    case P::OutputIsInput: Fail(T("%1: standard output is this very file; nothing written", {Q(job.input)})); break;
    case P::OutputFailed:
        Fail(T("cannot write %1: %2",
               {Q(job.output), job.checked.refusal ? T(job.checked.refusal) : ErrorText(job.checked.error)}));
        break;
    case P::NotAgreed:
        if (consent_ == Consent::Stopped) {
            stopAt_ = job.output;
        } else if (declined) {
            // Kept as the user said; the status stays that of an output that exists.
            Say(T("%1 exists; kept as it was", {Q(job.output)}));
            ++skipped_;
            Record(kFailed);
        } else {
            Fail(T("%1 exists; nothing written (--force replaces it)", {Q(job.output)}));
        }
        break;
    }
    return false;
}

bool Runner::OwnOutput(const Job& job)
{
    if (job.output == kStream || options_.command == Command::Check) return true;
    const auto [taken, free] = outputs_.try_emplace(job.checked.place, job.input);
    if (!free) {
        Fail(T("%1 is the output of %2 too; nothing written for %3", {Q(job.output), Q(taken->second), Q(job.input)}));
        return false;
    }
    return true;
}

bool Runner::AskPassphrase(const std::string& file, PasswordText& passphrase)
{
    if (options_.source == Source::Terminal)
        Say(T("the key file %1 is protected with a passphrase", {Q(file)}));
    // Asked as the password is: on the terminal once, or from the source named.
    Options once = options_;
    once.command = Command::Decodify;
    Runner asker(once);
    if (!asker.ReadPassword()) return false;
    for (const char c : asker.password_.text.View()) passphrase.Push(c);
    return true;
}

bool Runner::ReadKeys()
{
    const bool read = options_.command == Command::Codify
                          ? ReadRecipients(options_.to, options_.toFiles, recipients_, pluginKeys_)
                          : ReadIdentities(options_.keyFiles, options_.quiet,
                                           [this](const std::string& file, PasswordText& passphrase) {
                                               return AskPassphrase(file, passphrase);
                                           },
                                           identities_, pluginKeys_);
    if (!read || !FindPlugins(pluginKeys_)) return false;
    // One program for each plugin, with all the keys of it that were given.
    std::map<std::string, std::pair<std::vector<std::string>, std::vector<SecretBytes>>> byPlugin;
    for (auto& [name, keys] : pluginKeys_.recipients) byPlugin[name].first = std::move(keys);
    for (auto& [name, keys] : pluginKeys_.identities) byPlugin[name].second = std::move(keys);
    for (auto& [name, keys] : byPlugin) {
        pluginsOwned_.push_back(plugin::KeysOfPlugin(name, std::move(keys.first), std::move(keys.second), pluginUi_));
        plugins_.push_back(pluginsOwned_.back().get());
    }
    return true;
}

// One password for every job, read before any of them starts.
bool Runner::ReadPassword()
{
    PasswordError error = PasswordError::None;
    bool ok = false;
    switch (options_.source) {
    case Source::Terminal:
        ok = AskOnTerminal(options_.command == Command::Codify, password_, error);
        if (ok && options_.command == Command::Codify && !options_.quiet) WarnIfWeak(password_, options_.format);
        break;
    case Source::Stdin: ok = ReadFirstLine(*StandardInputLines(), password_, error); break;
    case Source::Fd: ok = ReadFirstLine(*DescriptorLines(options_.passwordFd), password_, error); break;
    case Source::File: {
        int failure = 0;
        bool othersMayRead = false;
        const std::unique_ptr<LineSource> file = FileLines(options_.passwordFile, failure, othersMayRead);
        if (!file) {
            Say(T("cannot read the password file %1: %2", {Q(options_.passwordFile), ErrorText(failure)}));
            return false;
        }
        if (othersMayRead && !options_.quiet)
            Say(T("warning: other users may read the password file %1", {Q(options_.passwordFile)}));
        ok = ReadFirstLine(*file, password_, error);
        break;
    }
    }
    // An empty line from a file or a descriptor is more often a slip (an
    // empty file, a variable that was not set) than a choice: codify takes it
    // only when asked to.
    if (ok && password_.text.Empty() && options_.command == Command::Codify && options_.source != Source::Terminal &&
        !options_.emptyPassword) {
        Say(T("the password is empty; nothing was done (--empty-password takes it)"));
        return false;
    }
    // The classic format carries the code page's characters only; the modern
    // one any (and a file to open may be of either).
    // On Windows, where editors save "ANSI" text as often as UTF-8, a file is
    // never made with a line that reads two ways: the other reading would never
    // open it. (Elsewhere a file's text is UTF-8, and UTF-8 it is.) Opening,
    // both are tried everywhere.
    if (ok && options_.command == Command::Codify && password_.otherReading && kAnsiTextIsUsual) {
        ok = false;
        error = PasswordError::Ambiguous;
    }
    if (ok && options_.command == Command::Codify && options_.format == jobs::Format::Classic &&
        !password_.inCodePage) {
        ok = false;
        error = PasswordError::NotWindows1252;
    }
    if (!ok) {
        if (error == PasswordError::Unreadable && options_.source == Source::Fd)
            Say(T("cannot read the password from descriptor %1: %2",
                  {std::to_string(options_.passwordFd), ErrorText(errno)}));
        else
            Say(Describe(error));
        return false;
    }
    if (password_.inCodePage) key_.emplace(keyed_, password_.bytes.View());
    if (password_.otherReading && password_.otherReading->inCodePage)
        otherKey_.emplace(keyedOther_, password_.otherReading->bytes.View());
    return true;
}

// Works on one job with `cipher`, spreading it over `threads`; reports what
// happened. Calls nothing but `progress` while it runs, so that several jobs
// may run at once; what they say is printed afterwards, in input order.
Report Runner::Process(const Job& job, TDCP_blockcipher& cipher, unsigned threads,
                       const std::function<void(std::uint64_t)>& progress,
                       const std::function<void(bool)>& deriving) const
{
    Report report;
    CliRun host(threads, derivationMemory_, flushLater_, progress, deriving);
    jobs::RunPassword password{key_ ? &*key_ : nullptr, password_.text.View()};
    if (options_.UsesKeys()) {
        password = {};
        if (options_.command == Command::Codify)
            password.recipients = &recipients_;
        else
            password.identities = &identities_;
        password.programs = &plugins_;
    }
    jobs::Outcome outcome = jobs::Run(JobOf(job), job.checked, password, cipher, host);
    // A line that reads two ways: the other reading, where the first does not
    // open the file; what the first found stands unless the other got further.
    using K = jobs::Outcome::Kind;
    const auto refused = [](const jobs::Outcome& o) { return o.kind == K::WrongPassword || o.kind == K::NotCarried; };
    if (password_.otherReading && refused(outcome)) {
        const jobs::RunPassword other{otherKey_ ? &*otherKey_ : nullptr, password_.otherReading->text.View()};
        jobs::Outcome second = jobs::Run(JobOf(job), job.checked, other, cipher, host);
        if (!refused(second)) outcome = std::move(second);
    }
    const bool check = options_.command == Command::Check;
    switch (outcome.kind) {
    case K::Done:
        if (check) {
            report.out = (options_.UsesKeys() ? T("%1: a key given opens it", {Q(job.input)})
                                              : T("%1: the password opens it", {Q(job.input)})) +
                         "\n";
        } else if (!options_.quiet) {
            if (outcome.commit.otherLinks)
                report.Say(T("note: other hard links to the earlier %1 keep its old content", {Q(job.output)}));
            if (outcome.commit.ownerNotKept)
                report.Say(T("note: the earlier %1 was another user's; the restored file is yours alone", {Q(job.output)}));
        }
        return report;
    case K::WrongPassword:
        {
            // A file for keys and a password, or the other way round: which it takes.
            const auto refuse = [&](const std::string& text) -> Report& {
                if (!check) return report.Refuse(text + T("; nothing written"));
                report.status = kRefused;
                report.out = text + "\n";
                return report;
            };
            if (outcome.forKeys) return refuse(T("%1 is protected for people's keys: open it with --key", {Q(job.input)}));
            if (outcome.forPassword) return refuse(T("%1 is protected with a password, not for a key", {Q(job.input)}));
            if (options_.UsesKeys()) return refuse(T("%1: none of the keys given opens it", {Q(job.input)}));
        }
        if (check) {
            report.status = kRefused;
            report.out = T("%1: the password does not open it", {Q(job.input)}) + "\n";
            return report;
        }
        // A file in the modern format is plainly a protected file; a classic
        // one's key check cannot tell a wrong password from a file of another kind.
        if (outcome.format == jobs::Format::Age)
            return report.Refuse(T("%1: the password does not open it; nothing written", {Q(job.input)}));
        return report.Refuse(T("%1: wrong password, or not a protected file; nothing written", {Q(job.input)}));
    case K::Damaged:
        if (outcome.changedAfter && !options_.verbose)
            return report.Refuse(T("%1 was changed or damaged after it was protected%2",
                                   {Q(job.input), check ? std::string() : Kept(job, outcome.outputExisted)}));
        return report.Refuse(T("%1 is damaged: %2%3", {Q(job.input), T(outcome.damage),
                                                         check ? std::string() : Kept(job, outcome.outputExisted)}));
    case K::NotCarried:
        return report.Refuse(T("%1: the password holds a character that files in the classic format cannot carry%2",
                               {Q(job.input), check ? std::string() : Kept(job, outcome.outputExisted)}));
    case K::Interrupted:
        report.Say(T("%1: interrupted%2", {Q(job.input), check ? std::string() : Kept(job, outcome.outputExisted)}));
        report.status = kInterrupted;
        return report;
    case K::KeptEarlier:  // never asked here: an existing output was agreed to before the password
    case K::InputFailed:
        return report.Fail(
            T("cannot open %1: %2", {Q(job.input), outcome.refusal ? T(outcome.refusal) : ErrorText(outcome.error)}));
    case K::OutputFailed:
        return report.Fail(
            T("cannot write %1: %2", {Q(job.output), outcome.refusal ? T(outcome.refusal) : ErrorText(outcome.error)}));
    case K::Failed: break;
    }
    if (!outcome.plugin.empty()) {
        // The plugin's own words on a line of their own.
        const std::string said = jobs::PluginWords(outcome.pluginSaid);
        report.Fail(T("%1: the plugin %2 failed: %3%4", {Q(job.input), outcome.plugin, T(outcome.failure->what()),
                                                         check ? std::string() : Kept(job, outcome.outputExisted)}));
        if (!said.empty()) report.Say(T("%1 said: %2", {outcome.plugin, said}));
        return report;
    }
    const IoError& e = *outcome.failure;
    if (e.TooShort())
        return report.Refuse(T("%1: not a protected file (shorter than 32 bytes)%2",
                               {Q(job.input), check ? std::string() : T("; nothing written")}));
    switch (e.Reason()) {
    case IoError::Why::NameTaken:
        return report.Fail(T("%1 appeared after it was checked; nothing written", {Q(job.output)}));
    case IoError::Why::NotTheFileChecked:
        return report.Fail(T("%1 changed after it was checked; nothing written", {Q(job.output)}));
    case IoError::Why::InputChanged:
        return report.Fail(T("%1 changed while it was read%2", {Q(job.input), Kept(job, outcome.outputExisted)}));
    default: return report.Fail(Q(job.input) + ": " + T(e.what()) + (check ? "" : Kept(job, outcome.outputExisted)));
    }
}

// Prints what a job said and counts its status.
void Runner::Print(const Report& report)
{
    std::fputs(report.err.c_str(), stderr);
    if (!options_.quiet) std::fputs(report.out.c_str(), stdout);
    switch (report.status) {
    case kDone: ++done_; break;
    case kRefused: ++refused_; break;
    default: ++failed_; break;
    }
    Record(report.status);
}

// The summary of several jobs, and the worst status.
int Runner::Finish(std::size_t jobs)
{
    // The files written are on the disk before the run says it is over.
    if (const int error = flushLater_.Flush()) {
        Say(T("the files written may not be on the disk: %1", {ErrorText(error)}));
        ++failed_;
        Record(kFailed);
    }
    if (stopAt_) Say(T("stopped: %1 and the files after it were left alone", {Q(*stopAt_)}));
    if (jobs > 1 && !options_.quiet) {
        // Each count in its own number: "1 hecho", "2 hechos"; the skipped ones only when there are some.
        const auto count = [](int n, const char* one, const char* many) {
            return n == 1 ? T(one) : T(many, {std::to_string(n)});
        };
        std::string summary = count(done_, "1 done", "%1 done");
        if (skipped_) summary += ", " + count(skipped_, "1 skipped", "%1 skipped");
        summary += ", " + count(refused_, "1 refused", "%1 refused") + ", " + count(failed_, "1 failed", "%1 failed");
        Say(summary);
    }
    return stopAt_ ? std::max(worst_, kFailed) : worst_;
}

void Runner::Record(int status)
{
    worst_ = status == kInterrupted || worst_ == kInterrupted ? kInterrupted : std::max(worst_, status);
}

jobs::JobSpec Runner::JobOf(const Job& job) const
{
    jobs::JobSpec what;
    what.input = job.input;
    what.output = job.output;
    what.format = options_.format;
    what.direction = options_.command == Command::Codify     ? jobs::Direction::Codify
                     : options_.command == Command::Decodify ? jobs::Direction::Decodify
                                                             : jobs::Direction::Check;
    // A job on a thread of its own takes regular files only: a pipe swapped in
    // after the plan would keep it waiting beyond Ctrl-C.
    what.inputKind = threading_ == Threading::Jobs ? InputKind::RegularOnly : InputKind::AnyStream;
    what.found = job.found;
    return what;
}

std::string Runner::Kept(const Job& job, bool outputExisted) const
{
    if (job.output == kStream) return T("; standard output holds what was written before");
    return outputExisted ? T("; nothing written (%1 is as it was)", {Q(job.output)}) : T("; nothing written");
}

int Runner::Fail(const std::string& text)
{
    Say(text);
    ++failed_;
    Record(kFailed);
    return kFailed;
}

}  // namespace zanfo::cli
