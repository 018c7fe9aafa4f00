#include "Cli.h"

#include <clocale>

#ifndef _WIN32
#include <libintl.h>
#endif

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "InOrder.h"
#include "Keys.h"
#include "Password.h"
#include "ProgressLine.h"
#include "Runner.h"
#include "Texts.h"
#include "Version.h"
#include "Wildcards.h"
#include "base/Quote.h"
#include "crypto/Blowfish.h"
#include "files/Input.h"
#include "files/Platform.h"
#include "form/Form.h"
#include "format/Cancel.h"
#include "format/CodePage.h"
#include "terminal/Terminal.h"
#include "strength/Strength.h"

namespace zanfo::cli {
namespace {

int UsageError(const std::string& text)
{
    Say(text);
    std::fprintf(stderr, "%s\n", T("Try 'zanfo-cli --help'.").c_str());
    return kFailed;
}

// An option's value, given as "--name VALUE" or "--name=VALUE", or with its
// short form as "-x VALUE" or "-xVALUE".
bool OptionValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                 const char* shortName, std::optional<std::string>& value, int& status)
{
    const std::string& a = args[i];
    if (a.rfind(name + "=", 0) == 0) {
        value = a.substr(name.size() + 1);
        return true;
    }
    const bool isShort = shortName && a.rfind(shortName, 0) == 0;
    if (isShort && a.size() > 2) {
        value = a.substr(2);
        return true;
    }
    if (a != name && !isShort) return false;
    if (i + 1 >= args.size()) {
        status = UsageError(T(name == "--output" ? "%1 needs a file name" : "%1 needs a value", {a}));
        value.reset();
        return true;
    }
    value = args[++i];
    return true;
}

// The value of --format: "classic", as the windows call it ("legacy", its
// earlier name, still taken), or "age"; any case. False, with the usage
// error said, for anything else.
bool TakeFormat(const std::string& value, jobs::Format& format, int& status)
{
    std::string name = value;
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (name != "age" && name != "classic" && name != "legacy") {
        status = UsageError(T("--format needs classic or age, not '%1'", {value}));
        return false;
    }
    format = name == "age" ? jobs::Format::Age : jobs::Format::Classic;
    return true;
}

std::optional<Options> Parse(int argc, char** argv, int& status)
{
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    status = kDone;
    if (args.empty()) {
        status = UsageError(T("say codify, decodify, check or strength, and which files"));
        return std::nullopt;
    }
    for (const auto& a : args) {
        if (a == "--") break;
#ifdef _WIN32
        // /? (and /h, -?) as Windows programs take them
        const bool help = a == "-h" || a == "--help" || a == "/?" || a == "-?" || a == "/h" || a == "/H";
#else
        const bool help = a == "-h" || a == "--help";
#endif
        if (help) {
            std::fputs(T(UsageText).c_str(), stdout);
            return std::nullopt;
        }
        if (a == "--version") {
            std::printf("zanfo-cli %s\n", ZanfoVersion);
            return std::nullopt;
        }
    }
    if (args[0] == "codify") {
        options.command = Command::Codify;
    } else if (args[0] == "decodify") {
        options.command = Command::Decodify;
    } else if (args[0] == "check") {
        options.command = Command::Check;
    } else if (args[0] == "strength") {
        options.command = Command::Strength;
        for (std::size_t i = 1; i < args.size(); ++i) {
            std::optional<std::string> value;
            if (!OptionValue(args, i, "--format", nullptr, value, status)) {
                status = UsageError(
                    T("strength reads the passwords from standard input, one a line; it takes no more arguments but --format classic or age"));
                return std::nullopt;
            }
            if (!value || !TakeFormat(*value, options.format, status)) return std::nullopt;
        }
        return options;
    } else if (args[0] == "new-key") {
        options.command = Command::NewKey;
    } else if (args[0] == "public-key") {
        options.command = Command::PublicKey;
    } else {
        status = UsageError(T("unknown command '%1' (say codify, decodify, check or strength)", {args[0]}));
        return std::nullopt;
    }
    int sources = 0;
    bool optionsEnded = false, formatNamed = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::optional<std::string> value;
        if (optionsEnded || a == kStream || a.empty() || a[0] != '-') {
            options.inputs.push_back(a);
        } else if (a == "--") {
            optionsEnded = true;
        } else if (OptionValue(args, i, "--output", "-o", value, status)) {
            if (!value) return std::nullopt;
            options.output = *value;
        } else if (OptionValue(args, i, "--password-file", nullptr, value, status)) {
            if (!value) return std::nullopt;
            options.source = Source::File;
            options.passwordFile = *value;
            ++sources;
        } else if (OptionValue(args, i, "--password-fd", nullptr, value, status)) {
            if (!value) return std::nullopt;
            char* end = nullptr;
            const long fd = std::strtol(value->c_str(), &end, 10);
            if (value->empty() || *end || fd < 0 || fd > 1 << 20) {
                status = UsageError(T("--password-fd needs a descriptor number, not '%1'", {*value}));
                return std::nullopt;
            }
            options.source = Source::Fd;
            options.passwordFd = int(fd);
            ++sources;
        } else if (OptionValue(args, i, "--threads", "-T", value, status)) {
            if (!value) return std::nullopt;
            char* end = nullptr;
            const long n = std::strtol(value->c_str(), &end, 10);
            if (value->empty() || *end || n < 1 || n > 1024) {
                status = UsageError(T("--threads needs a number from 1 to 1024, not '%1'", {*value}));
                return std::nullopt;
            }
            options.threads = unsigned(n);
        } else if (OptionValue(args, i, "--codepage", nullptr, value, status)) {
            if (!value) return std::nullopt;
            char* end = nullptr;
            const long page = std::strtol(value->c_str(), &end, 10);
            if (value->empty() || *end || !CodePage::Find(int(page))) {
                status = UsageError(
                    T("--codepage needs a single-byte Windows code page (874, 1250 to 1258), not '%1'", {*value}));
                return std::nullopt;
            }
            options.codePage = int(page);
        } else if (OptionValue(args, i, "--password-encoding", nullptr, value, status)) {
            if (!value) return std::nullopt;
            if (*value != "utf-8" && *value != "ansi") {
                status = UsageError(T("--password-encoding needs utf-8 or ansi, not '%1'", {*value}));
                return std::nullopt;
            }
            options.encoding = *value == "utf-8" ? LineEncoding::Utf8 : LineEncoding::CodePage;
        } else if (OptionValue(args, i, "--to", nullptr, value, status)) {
            if (!value) return std::nullopt;
            options.to.push_back(*value);
        } else if (OptionValue(args, i, "--to-file", nullptr, value, status)) {
            if (!value) return std::nullopt;
            options.toFiles.push_back(*value);
        } else if (OptionValue(args, i, "--key", nullptr, value, status)) {
            if (!value) return std::nullopt;
            options.keyFiles.push_back(*value);
        } else if (OptionValue(args, i, "--format", nullptr, value, status)) {
            if (!value || !TakeFormat(*value, options.format, status)) return std::nullopt;
            formatNamed = true;
        } else if (a == "--empty-password") {
            options.emptyPassword = true;
        } else if (a == "--password-stdin") {
            options.source = Source::Stdin;
            ++sources;
        } else if (a == "-f" || a == "--force") {
            options.force = true;
        } else if (a == "-r" || a == "--recursive") {
            options.recursive = true;
        } else if (a == "-q" || a == "--quiet") {
            options.quiet = true;
        } else if (a == "-v" || a == "--verbose") {
            options.verbose = true;
        } else if (a == "--progress") {
            options.progress = true;
        } else {
            status = UsageError(T("unknown option '%1'", {a}));
            return std::nullopt;
        }
    }
    const auto usage = [&](const char* text) {
        status = UsageError(T(text));
        return std::nullopt;
    };
    if (options.threads == 0) options.threads = AvailableThreads();
#ifdef _WIN32
    // cmd.exe hands "*.xxx" over as it stands: the files it names, as other
    // Windows programs take it.
    std::string unmatched;
    std::optional<std::vector<std::string>> expanded = ExpandWildcards(options.inputs, ListFolder, unmatched);
    if (!expanded) {
        Say(T("%1: no file matches it", {unmatched}));
        status = kFailed;
        return std::nullopt;
    }
    options.inputs = std::move(*expanded);
#endif
    // People's keys: new-key writes one file; public-key reads key files.
    if (options.command == Command::NewKey) {
        if (!options.output || *options.output == kStream || !options.inputs.empty())
            return usage("new-key writes one key file: name it with -o");
        return options;
    }
    if (options.command == Command::PublicKey) {
        if (options.inputs.empty()) return usage("name the key files whose public keys to show");
        return options;
    }
    const bool recipients = !options.to.empty() || !options.toFiles.empty();
    if (recipients && options.command != Command::Codify) return usage("--to and --to-file are for codify");
    if (!options.keyFiles.empty() && options.command == Command::Codify)
        return usage("--key is for decodify and check; codify takes --to");
    if (recipients && formatNamed && options.format != jobs::Format::Age)
        return usage("people's keys are for the age format (--format age)");
    if (recipients) options.format = jobs::Format::Age;
    if (recipients && sources > 0) return usage("codify protects with a password or for people's keys, not both");
    if (formatNamed && options.command != Command::Codify)
        return usage("--format is for codify; decodify and check tell a file's format by its bytes");
    if (options.inputs.empty()) return usage("no input file given");
    if (sources > 1) return usage("name one password source");
    if (options.output && options.output->empty()) return usage("the output name is empty");
    if (options.output && options.command == Command::Check) return usage("check writes nothing; -o has no place here");
    if (options.output && (options.inputs.size() > 1 || options.recursive))
        return usage("-o names one output; with several inputs each gets its default name");
    const bool stdinInput = std::find(options.inputs.begin(), options.inputs.end(), kStream) != options.inputs.end();
    if (stdinInput && options.source == Source::Stdin)
        return usage("the password and the input cannot both come from standard input");
    if (stdinInput && options.recursive) return usage("-r takes folders, not standard input");
    return options;
}


// The size of a job's input for its progress line; 0 when unknown.
std::uint64_t InputSize(const Job& job) { return RegularFileSize(job.input).value_or(0); }

// Several jobs at once are only for regular files in and out: nothing then
// keeps a worker waiting on another process.
bool AllRegularFiles(const std::vector<Job>& jobs)
{
    for (const Job& job : jobs)
        if (!job.regularInput || job.output == kStream) return false;
    return true;
}

// Each file at once holds about 1.5 MiB of buffers: six of them and the
// program's own 4 MiB stay under 16 MiB, however many processors there are.
constexpr unsigned MostFilesAtOnce = 6;

// The jobs that pass the checks before the password. With several jobs and
// threads, the files are examined on several threads at once; what is found,
// and any question before an existing output is replaced, comes here in the
// jobs' order, as one at a time would have it.
std::vector<Job> Ready(Runner& runner, const Options& options, std::vector<Job>& jobs)
{
    std::vector<Job> ready;
    const bool several = jobs.size() > 1;
    const auto accept = [&](Job& job) {
        if (cancelRequested || runner.Stopped()) return;
        if (runner.Accept(job, several) && runner.OwnOutput(job)) ready.push_back(std::move(job));
    };
    const unsigned workers = unsigned(std::min<std::size_t>({options.threads, jobs.size(), MostFilesAtOnce}));
    if (workers < 2) {
        for (std::size_t i = 0; i < jobs.size() && !cancelRequested && !runner.Stopped(); ++i) {
            runner.Examine(jobs[i]);
            accept(jobs[i]);
        }
        return ready;
    }
    RunInOrder(
        jobs.size(), workers, [&](unsigned, std::size_t i) { runner.Examine(jobs[i]); },
        [&](std::size_t i) { accept(jobs[i]); }, [] {});
    return ready;
}

// One job after the other; each may spread its work over every thread.
void RunInTurn(Runner& runner, const Options& options, const std::vector<Job>& jobs)
{
    TDCP_blowfish cipher;
    const bool show = options.progress && !options.quiet && IsTerminal(Stream::Error);
    for (const Job& job : jobs) {
        if (cancelRequested) {
            runner.Record(kInterrupted);
            return;
        }
        Report report;
        {
            ProgressLine line(QuotedName(job.input), show ? InputSize(job) : 0, show);
            report = runner.Process(
                job, cipher, options.threads, [&line](std::uint64_t done) { line.Update(done); },
                [&line](bool started) { line.Deriving(started); });
        }
        runner.Print(report);
        if (report.status == kInterrupted) return;
    }
}

// Several jobs at once, one per worker thread, each worker with a cipher of
// its own and each job on its worker alone; what they say is printed in input
// order as soon as all before it is, under one progress line for them all.
void RunAtOnce(Runner& runner, const Options& options, const std::vector<Job>& jobs, unsigned workers)
{
    std::vector<TDCP_blowfish> ciphers(workers);
    std::vector<Report> reports(jobs.size());
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<unsigned> deriving{0};
    const bool show = options.progress && !options.quiet && IsTerminal(Stream::Error);
    std::uint64_t total = 0;
    if (show)
        for (const Job& job : jobs) total += InputSize(job);
    ProgressLine line(T("%1 files", {std::to_string(jobs.size())}), total, show);
    RunInOrder(
        jobs.size(), workers,
        [&](unsigned worker, std::size_t i) {
            std::uint64_t seen = 0;
            reports[i] = runner.Process(
                jobs[i], ciphers[worker], 1,
                [&](std::uint64_t done) {
                    bytes += done - seen;
                    seen = done;
                },
                [&](bool started) { started ? ++deriving : --deriving; });
        },
        [&](std::size_t i) {
            if (!reports[i].err.empty() || (!reports[i].out.empty() && !options.quiet)) line.End();
            runner.Print(reports[i]);
        },
        [&] {
            line.Deriving(deriving > 0);
            line.Update(bytes);
        });
    line.Update(bytes);  // its last state, 100 % when all was read
    line.End();
    if (cancelRequested) runner.Record(kInterrupted);
}

// Standard output must have taken what was written to it: a full disk or a
// closed pipe there is an error too.
int Flushed(int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Say(T("cannot write to standard output: %1", {ErrorText(errno)}));
        return status == kDone ? kFailed : status;
    }
    return status;
}

// Before a run of many files in the modern format, how long their keys alone
// will take: each derives its own (about a second and 256 MiB), two at once
// where there are two processors and the memory for them.
void SayHowLongTheKeysTake(const Options& options, const std::vector<Job>& jobs, unsigned workers,
                           std::uint64_t budget)
{
    std::size_t modern = 0;
    for (const Job& job : jobs)
        modern += options.command == Command::Codify ? options.format == jobs::Format::Age
                                                     : jobs::HasExtension(job.input, jobs::Format::Age);
    const double seconds = jobs::KeyDerivationSeconds(modern, workers, budget);
    if (seconds < jobs::kLongKeyWait) return;
    Say(T("%1 files in the modern format: about %2 for their keys alone (each file derives its own, in about a second)",
          {std::to_string(modern), form::GuessTimeText(RoundedTime(seconds), CurrentLanguage())}));
}

// The words of a level, as the window says them.
const char* Verdict(StrengthLevel level) { return TextsOf(CurrentLanguage()).notes[VerdictVeryWeak + int(level)]; }

// zanfo-cli strength: for each password line, its level, the guesses it would
// take, and the verdict, tab-separated. A line that is no password gets its
// line all the same ("-", "-" and why), so that output line N answers input
// line N; it is said on standard error too, and the status is 2.
// With --format age, a line may hold any character, and each guess costs a
// scrypt; the classic format (the default) takes its code page's alone.
int RateEachLine(jobs::Format format)
{
    int status = kDone;
    const bool modern = format == jobs::Format::Age;
    const bool complete = ReadEachLine(modern, [&](std::string_view password, PasswordError error) {
        if (error != PasswordError::None) {
            Say(Describe(error));
            std::printf("-\t-\t%s\n", Describe(error).c_str());
            std::fflush(stdout);
            status = kFailed;
            return;
        }
        const Strength strength = EstimateStrength(password, modern ? GuessCost::Modern : GuessCost::Classic);
        char guesses[64];
        std::snprintf(guesses, sizeof guesses, strength.guesses < 1e15 ? "%.0f" : "%.3e", strength.guesses);
        std::printf("%d\t%s\t%s\n", int(strength.level), guesses, Verdict(strength.level));
        std::fflush(stdout);
    });
    return complete ? status : kInterrupted;
}

int Run(int argc, char** argv)
{
    int status = kDone;
    const auto options = Parse(argc, argv, status);
    if (!options) return status;
    // The page named, else the system's where a password can be typed in it.
    const CodePage* page = CodePage::Find(options->codePage ? options->codePage : SystemCodePage());
    UsePasswordCodePage(page ? *page : CodePage::Windows1252());
    UsePasswordEncoding(options->encoding);
    if (options->command == Command::Strength) return RateEachLine(options->format);
    if (options->command == Command::NewKey) return NewKey(*options->output, options->quiet);
    if (options->command == Command::PublicKey) {
        Runner asker(*options);
        return PublicKeys(options->inputs, options->quiet, [&asker](const std::string& file, PasswordText& passphrase) {
            return asker.AskPassphrase(file, passphrase);
        });
    }

    Runner runner(*options);
    std::vector<Job> jobs = runner.Plan();
    const std::vector<Job> ready = Ready(runner, *options, jobs);
    const std::size_t count = std::max(jobs.size(), options->inputs.size());
    if (cancelRequested) {
        runner.Record(kInterrupted);
        return runner.Finish(count);
    }
    if (ready.empty()) return runner.Finish(count);
    const unsigned workers = unsigned(std::min<std::size_t>({options->threads, ready.size(), MostFilesAtOnce}));
    const std::uint64_t budget = jobs::DerivationBudget(workers);
    runner.SetDerivationMemory(budget);
    if (!options->quiet && !options->UsesKeys()) SayHowLongTheKeysTake(*options, ready, workers, budget);
    if (!(options->UsesKeys() ? runner.ReadKeys() : runner.ReadPassword())) return cancelRequested ? kInterrupted : kFailed;
    if (workers > 1 && AllRegularFiles(ready)) {
        runner.SetThreading(Runner::Threading::Jobs);
        RunAtOnce(runner, *options, ready, workers);
    } else {
        RunInTurn(runner, *options, ready);
    }
    return runner.Finish(count);
}

}  // namespace

int Main(int argc, char** argv)
{
    PrepareProcess();
#ifndef _WIN32
    // The system's own error texts in the user's language; only the messages'
    // category, so that numbers and the like stay as scripts read them. They
    // come in UTF-8, as zanfo-cli's own do, whatever the character type says.
    std::setlocale(LC_MESSAGES, "");
    ::bind_textdomain_codeset("libc", "UTF-8");
#endif
    UseLanguage(EnvironmentLanguage());
    return Flushed(Run(argc, argv));
}

}  // namespace zanfo::cli
