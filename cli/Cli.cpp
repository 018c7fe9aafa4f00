#include "Cli.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "InOrder.h"
#include "Password.h"
#include "ProgressLine.h"
#include "Runner.h"
#include "Version.h"
#include "base/Quote.h"
#include "crypto/Blowfish.h"
#include "files/Input.h"
#include "files/Platform.h"
#include "format/Cancel.h"
#include "format/CodePage.h"
#include "terminal/Terminal.h"
#include "strength/Strength.h"

namespace zanfo::cli {
namespace {

constexpr const char* kUsage = R"(Usage:
  zanfo-cli codify   [OPTION]... INPUT...
  zanfo-cli decodify [OPTION]... INPUT...
  zanfo-cli check    [OPTION]... FILE...
  zanfo-cli strength

Protects files with a password, or restores protected files, in the format of
the Zanfo window: files made by either open in the other.

  codify     writes a protected copy of each INPUT, by default INPUT.xxx
  decodify   restores each protected INPUT, by default INPUT without its
             ".xxx" ending (name the output with -o when it has none)
  check      says whether the password opens each protected FILE; writes nothing
  strength   rates each password line of standard input (asked without echo
             on a terminal): its level from 0 (very weak) to 4 (very strong),
             the guesses it would take, and the verdict, separated by tabs

INPUT may be "-" for standard input; its output then goes to standard output.

Options:
  -o, --output OUTPUT      where to write (only with a single INPUT); "-" is
                           standard output
  -f, --force              replace an existing OUTPUT without asking
  -r, --recursive          take every file below the folders given: codify
                           takes regular files (not .xxx files, links or
                           special files), decodify and check take .xxx files;
                           each is written beside itself
  --password-stdin         read the password from the first line of standard
                           input
  --password-file FILE     read the password from the first line of FILE
  --password-fd N          read the password from the first line of descriptor N
  --empty-password         let codify take an empty line from a file, a
                           descriptor or standard input as the password
  --codepage N             take the password in Windows code page N (874,
                           1250 to 1258), as typed on a Windows system set to
                           it; by default Windows-1252 (on Windows: the
                           system's code page)
  --progress               show how far each file has got, with its rate and
                           the time left (on a terminal)
  -T, --threads N          use at most N threads (default: one per processor):
                           up to six INPUTs are worked on at once, a single
                           one is spread over them; 1 does everything in turn
  -q, --quiet              say nothing but errors
  -h, --help               show this help
  --version                show the version

The password is asked on the terminal without echo (codify asks twice) unless
one of the --password options names another source. It is never taken from the
command line or the environment. One password serves every INPUT. It has at
most 255 characters, each a letter or sign of Windows-1252 (accented Latin
letters, the euro sign, ...), as in the window.

An existing OUTPUT is replaced only with --force, or when you answer y on the
terminal, and only once the new file is complete: a wrong password, an error,
Ctrl-C or a sudden death leaves it as it was, and no partial file is left
behind. The replacement keeps the old file's owner, group, permissions, ACL
and extended attributes; other hard links to the old file keep the old
content. A restored file is readable by its owner only. OUTPUT must be a
regular file: a link is followed only where the kernel would follow it for you
(never another user's link in a shared folder like /tmp), and names in /dev
and /proc are refused. Standard output (-o -) is written as the run goes: an
error or a wrong password found late leaves what was already written there.

Exit status: 0 done (check: the password opens every FILE),
             1 wrong password, or not a protected file,
             2 usage, open or I/O error, or an OUTPUT that exists,
             130 interrupted.
With several INPUTs every file is tried, a summary line follows, and the worst
status is returned.

Examples:
  zanfo-cli codify report.pdf                  # writes report.pdf.xxx
  zanfo-cli decodify report.pdf.xxx -o copy.pdf
  zanfo-cli check --password-file ~/.pw *.xxx  # which files this password opens
  zanfo-cli codify -r --password-fd 3 photos 3<pw.txt
  tar c notes | zanfo-cli codify - -o notes.tar.xxx --password-file ~/.pw
  zanfo-cli decodify notes.tar.xxx -o - --password-file ~/.pw | tar x
)";

int UsageError(const std::string& text)
{
    Say(text);
    std::fprintf(stderr, "Try 'zanfo-cli --help'.\n");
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
        status = UsageError(a + (name == "--output" ? " needs a file name" : " needs a value"));
        value.reset();
        return true;
    }
    value = args[++i];
    return true;
}

std::optional<Options> Parse(int argc, char** argv, int& status)
{
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    status = kDone;
    if (args.empty()) {
        status = UsageError("say codify, decodify, check or strength, and which files");
        return std::nullopt;
    }
    for (const auto& a : args) {
        if (a == "--") break;
        if (a == "-h" || a == "--help") {
            std::fputs(kUsage, stdout);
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
        if (args.size() > 1) {
            status = UsageError("strength reads the passwords from standard input, one a line; it takes no more arguments");
            return std::nullopt;
        }
        return options;
    } else {
        status = UsageError("unknown command '" + args[0] + "' (say codify, decodify, check or strength)");
        return std::nullopt;
    }
    int sources = 0;
    bool optionsEnded = false;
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
                status = UsageError("--password-fd needs a descriptor number, not '" + *value + "'");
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
                status = UsageError("--threads needs a number from 1 to 1024, not '" + *value + "'");
                return std::nullopt;
            }
            options.threads = unsigned(n);
        } else if (OptionValue(args, i, "--codepage", nullptr, value, status)) {
            if (!value) return std::nullopt;
            char* end = nullptr;
            const long page = std::strtol(value->c_str(), &end, 10);
            if (value->empty() || *end || !CodePage::Find(int(page))) {
                status = UsageError("--codepage needs a single-byte Windows code page (874, 1250 to 1258), not '" +
                                    *value + "'");
                return std::nullopt;
            }
            options.codePage = int(page);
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
        } else if (a == "--progress") {
            options.progress = true;
        } else {
            status = UsageError("unknown option '" + a + "'");
            return std::nullopt;
        }
    }
    const auto usage = [&](const std::string& text) {
        status = UsageError(text);
        return std::nullopt;
    };
    if (options.threads == 0) options.threads = AvailableThreads();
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
        if (job.input == kStream || job.output == kStream || !RegularFileSize(job.input)) return false;
    return true;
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
            ProgressLine line(QuotedName(job.input), InputSize(job), show);
            report = runner.Process(job, cipher, options.threads, [&line](std::uint64_t done) { line.Update(done); });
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
    std::uint64_t total = 0;
    for (const Job& job : jobs) total += InputSize(job);
    ProgressLine line(std::to_string(jobs.size()) + " files", total,
                      options.progress && !options.quiet && IsTerminal(Stream::Error));
    RunInOrder(
        jobs.size(), workers,
        [&](unsigned worker, std::size_t i) {
            std::uint64_t seen = 0;
            reports[i] = runner.Process(jobs[i], ciphers[worker], 1, [&](std::uint64_t done) {
                bytes += done - seen;
                seen = done;
            });
        },
        [&](std::size_t i) {
            if (!reports[i].err.empty() || (!reports[i].out.empty() && !options.quiet)) line.End();
            runner.Print(reports[i]);
        },
        [&] { line.Update(bytes); });
    line.Update(bytes);  // its last state, 100 % when all was read
    line.End();
    if (cancelRequested) runner.Record(kInterrupted);
}

// Standard output must have taken what was written to it: a full disk or a
// closed pipe there is an error too.
int Flushed(int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        Say("cannot write to standard output: " + ErrorText(errno));
        return status == kDone ? kFailed : status;
    }
    return status;
}

// The words of a level, as the window says them in English.
const char* Verdict(StrengthLevel level)
{
    switch (level) {
    case StrengthLevel::VeryWeak: return "Very weak";
    case StrengthLevel::Weak: return "Weak";
    case StrengthLevel::Fair: return "Fair";
    case StrengthLevel::Strong: return "Strong";
    case StrengthLevel::VeryStrong: return "Very strong";
    }
    return "";
}

// zanfo-cli strength: for each password line, its level, the guesses it would
// take, and the verdict, tab-separated.
int RateEachLine()
{
    int status = kDone;
    const bool complete = ReadEachLine([&](const PasswordBytes& password, PasswordError error) {
        if (error != PasswordError::None) {
            Say(Describe(error));
            status = kFailed;
            return;
        }
        const Strength strength = EstimateStrength(password.View());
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
    if (options->command == Command::Strength) return RateEachLine();

    Runner runner(*options);
    std::vector<Job> ready;
    std::vector<Job> jobs = runner.Plan();
    for (Job& job : jobs) {
        if (cancelRequested) break;
        if (runner.Ready(job) && runner.OwnOutput(job, ready)) ready.push_back(job);
    }
    const std::size_t count = std::max(jobs.size(), options->inputs.size());
    if (cancelRequested) {
        runner.Record(kInterrupted);
        return runner.Finish(count);
    }
    if (ready.empty()) return runner.Finish(count);
    if (!runner.ReadPassword()) return cancelRequested ? kInterrupted : kFailed;
    // Each file at once holds about 1.5 MiB of buffers: six of them and the
    // program's own 4 MiB stay under 16 MiB, however many processors there are.
    constexpr unsigned MostFilesAtOnce = 6;
    const unsigned workers = unsigned(std::min<std::size_t>({options->threads, ready.size(), MostFilesAtOnce}));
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
    return Flushed(Run(argc, argv));
}

}  // namespace zanfo::cli
