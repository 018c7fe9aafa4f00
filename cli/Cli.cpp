#include "Cli.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "InOrder.h"
#include "Password.h"
#include "ProgressLine.h"
#include "Version.h"
#include "codec/FileIo.h"
#include "codec/IoError.h"
#include "codec/OutputPlace.h"
#include "codec/Pipeline.h"
#include "codec/ProtectedFile.h"
#include "codec/SafeOutput.h"
#include "codec/Windows1252.h"
#include "crypto/Blowfish.h"
#include "strength/Strength.h"

namespace zanfo::cli {
namespace {

constexpr const char* kUsage = R"(Usage:
  zanfo-cli codify   [OPTION]... INPUT...
  zanfo-cli decodify [OPTION]... INPUT...
  zanfo-cli check    [OPTION]... FILE...

Protects files with a password, or restores protected files, in the format of
the Zanfo window: files made by either open in the other.

  codify     writes a protected copy of each INPUT, by default INPUT.xxx
  decodify   restores each protected INPUT, by default INPUT without its
             ".xxx" ending (name the output with -o when it has none)
  check      says whether the password opens each protected FILE; writes nothing

INPUT may be "-" for standard input; its output then goes to standard output.

Options:
  -o, --output OUTPUT      where to write (only with a single INPUT); "-" is
                           standard output
  -f, --force              replace an existing OUTPUT without asking
  -r, --recursive          take every file below the folders given: codify
                           takes regular files (not .xxx files, links or
                           special files), decodify and check take .xxx files;
                           each is written beside itself
  --password-stdin         read the password from the first line of standard input
  --password-file FILE     read the password from the first line of FILE
  --password-fd N          read the password from the first line of descriptor N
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

constexpr int kDone = 0, kRefused = 1, kFailed = 2, kInterrupted = 130;
const std::string kStream = "-";

enum class Command { Codify, Decodify, Check };
enum class Source { Terminal, Stdin, File, Fd };

struct Options {
    Command command = Command::Codify;
    std::vector<std::string> inputs;
    std::optional<std::string> output;
    Source source = Source::Terminal;
    std::string passwordFile;
    int passwordFd = -1;
    bool progress = false;
    bool force = false;
    bool quiet = false;
    bool recursive = false;
    unsigned threads = 0;  // 0 until parsed: one per processor
};

void Say(const std::string& text) { std::fprintf(stderr, "zanfo-cli: %s\n", text.c_str()); }

int UsageError(const std::string& text)
{
    Say(text);
    std::fprintf(stderr, "Try 'zanfo-cli --help'.\n");
    return kFailed;
}

std::string ErrorText(int error) { return std::strerror(error); }

bool EndsWithXxx(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == ".xxx";
}

// Descriptors 0 to 2 that were closed when the program started are opened on
// /dev/null: otherwise the first file opened would become standard input or
// output, and a password or protected bytes would go where they must not.
void OpenClosedStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (null >= 0 && null != fd) {
                ::dup2(null, fd);
                ::close(null);
            }
        }
}

void OnSignal(int) { cancelRequested = true; }

void CatchInterrupts()
{
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked open or read returns and sees the flag
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
    // A closed pipe or a file-size limit would kill the process mid-run; ignored,
    // they come back from write() as errors and end the run like any other.
    ::signal(SIGPIPE, SIG_IGN);
    ::signal(SIGXFSZ, SIG_IGN);
}

// Asks on the terminal whether an existing output may go; no terminal, no.
bool ConfirmReplace(const std::string& output)
{
    return ::isatty(STDIN_FILENO) && AskYesOnTerminal((output + " exists; replace it? [y/N] ").c_str());
}

std::string EnglishTime(const GuessTime& time)
{
    const auto units = [&](const char* unit) {
        return std::to_string(time.count) + " " + unit + (time.count == 1 ? "" : "s");
    };
    switch (time.unit) {
    case GuessTime::Instant: return "less than a second";
    case GuessTime::Seconds: return units("second");
    case GuessTime::Minutes: return units("minute");
    case GuessTime::Hours: return units("hour");
    case GuessTime::Days: return units("day");
    case GuessTime::Years: return units("year");
    case GuessTime::Centuries: return "centuries";
    }
    return {};
}

// One line on standard error when a password typed for codify is below the
// middle strength: it informs, and never stops the run.
void WarnIfWeak(const PasswordBytes& password)
{
    // zxcvbn reads UTF-8: the Windows-1252 bytes back in UTF-8.
    Secret<MaxPasswordLength * 3> utf8;
    Windows1252ToUtf8(password, utf8);
    if (password.Empty()) return Say("warning: the password is empty: anyone can open the file");
    const Strength strength = EstimateStrength(utf8.View());
    if (strength.level >= StrengthLevel::Fair) return;
    Say("warning: a weak password: one graphics card would guess it in " +
        EnglishTime(RoundedTime(strength.secondsToGuess)));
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
        status = UsageError("say codify, decodify or check, and which files");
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
    } else {
        status = UsageError("unknown command '" + args[0] + "' (say codify, decodify or check)");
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

// One file to work on, and where its result goes ("-": standard output).
struct Job {
    std::string input, output;
};

std::string DefaultOutput(const Options& options, const std::string& input)
{
    if (options.output) return *options.output;
    if (input == kStream) return kStream;
    if (options.command == Command::Codify) return input + ".xxx";
    if (options.command == Command::Decodify && EndsWithXxx(input) && input.size() > 4)
        return input.substr(0, input.size() - 4);
    return {};
}

// The regular files below `folder` that the command takes, in name order.
std::vector<std::string> FilesBelow(const Options& options, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        const fs::file_status status = it->symlink_status(error);
        if (error || !fs::is_regular_file(status)) continue;  // links and special files stay out
        const std::string path = it->path().string();
        if (EndsWithXxx(path) == (options.command != Command::Codify)) files.push_back(path);
    }
    if (error) Say("cannot read all of " + folder + ": " + error.message());
    std::sort(files.begin(), files.end());
    return files;
}

// What one job did: its exit status and what it has to say.
struct Report {
    int status = kDone;
    std::string err, out;  // for standard error and standard output

    void Say(const std::string& text) { err += "zanfo-cli: " + text + "\n"; }
    Report& Fail(const std::string& text) { return Ending(kFailed, text); }
    Report& Refuse(const std::string& text) { return Ending(kRefused, text); }

private:
    Report& Ending(int how, const std::string& text)
    {
        Say(text);
        status = how;
        return *this;
    }
};

class Runner {
public:
    explicit Runner(const Options& options) : options_(options) {}

    // The work the arguments describe; a name that cannot be worked on is
    // reported and counted as failed.
    std::vector<Job> Plan()
    {
        std::vector<Job> jobs;
        for (const std::string& input : options_.inputs) {
            struct stat st;
            if (input != kStream && ::stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
                if (!options_.recursive) {
                    Fail(input + " is a folder (-r takes the files below it)");
                    continue;
                }
                for (std::string& file : FilesBelow(options_, input)) {
                    std::string output = DefaultOutput(options_, file);
                    jobs.push_back({std::move(file), std::move(output)});
                }
                continue;
            }
            std::string output = DefaultOutput(options_, input);
            if (output.empty() && options_.command == Command::Decodify) {
                Fail(input + ": cannot guess the output name (it does not end in .xxx); name it with -o");
                continue;
            }
            jobs.push_back({input, std::move(output)});
        }
        return jobs;
    }

    // What can be told before the password is asked: a missing input, an output
    // that must not or may not be written.
    bool Ready(const Job& job)
    {
        if (job.input != kStream && ::access(job.input.c_str(), R_OK) != 0) {
            Fail("cannot open " + job.input + ": " + ErrorText(errno));
            return false;
        }
        if (options_.command == Command::Check) return true;
        if (job.output == kStream) {
            if (options_.command == Command::Codify && ::isatty(STDOUT_FILENO)) {
                Fail(job.input + ": protected bytes are not written to a terminal; name an output with -o");
                return false;
            }
            return true;
        }
        if (job.input != kStream && (job.input == job.output || SameFile(job.input, job.output))) {
            Fail(job.input + ": the input and the output are the same file");
            return false;
        }
        OutputPlace place;
        if (const int error = FindOutputPlace(job.output, place)) {
            Fail("cannot write " + job.output + ": " + (place.refusal ? place.refusal : ErrorText(error)));
            return false;
        }
        // An existing file is never lost to a slip of the keyboard.
        if (place.exists && !options_.force && !ConfirmReplace(job.output)) {
            Fail(job.output + " exists; nothing written (--force replaces it)");
            return false;
        }
        return true;
    }

    // One password for every job, read before any of them starts.
    bool ReadPassword()
    {
        PasswordError error = PasswordError::None;
        bool ok = false;
        switch (options_.source) {
        case Source::Terminal:
            ok = AskOnTerminal(options_.command == Command::Codify, password_, error);
            if (ok && options_.command == Command::Codify && !options_.quiet) WarnIfWeak(password_);
            break;
        case Source::Stdin: ok = ReadFromFd(STDIN_FILENO, password_, error); break;
        case Source::Fd: ok = ReadFromFd(options_.passwordFd, password_, error); break;
        case Source::File: {
            const UniqueFd file(::open(options_.passwordFile.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
            struct stat st;
            if (!file.Valid() || ::fstat(file.Get(), &st) != 0) {
                Say("cannot read the password file " + options_.passwordFile + ": " + ErrorText(errno));
                return false;
            }
            if ((st.st_mode & 044) && !options_.quiet)
                Say("warning: other users may read the password file " + options_.passwordFile);
            ok = ReadFromFd(file.Get(), password_, error);
            break;
        }
        }
        if (!ok) {
            if (error == PasswordError::Unreadable && options_.source == Source::Fd)
                Say("cannot read the password from descriptor " + std::to_string(options_.passwordFd) + ": " +
                    ErrorText(errno));
            else
                Say(Describe(error));
        }
        return ok;
    }

    // Works on one job with `cipher`, spreading it over `threads`; reports what
    // happened. Calls nothing but `progress` while it runs, so that several jobs
    // may run at once; what they say is printed afterwards, in input order.
    Report Process(const Job& job, TDCP_blockcipher& cipher, unsigned threads,
                   const std::function<void(std::uint64_t)>& progress) const
    {
        Report report;
        UniqueFd owned;
        int in = STDIN_FILENO;
        if (job.input != kStream) {
            int error = 0;
            // A job on a thread of its own takes regular files only: a pipe
            // swapped in after the plan would keep it waiting beyond Ctrl-C.
            owned = OpenInput(job.input, error, threading_ == Threading::Jobs ? InputKind::RegularOnly
                                                                           : InputKind::AnyStream);
            if (!owned.Valid()) {
                if (error == EINTR && cancelRequested) return Interrupted(report, job, nullptr);
                return report.Fail("cannot open " + job.input + ": " + ErrorText(error));
            }
            in = owned.Get();
        }
        FileSource source(in);
        if (options_.command == Command::Check) return Check(report, job, cipher, source);

        SafeOutput out;
        std::optional<FileSink> stdoutSink;
        if (job.output == kStream) {
            stdoutSink.emplace(STDOUT_FILENO);
        } else if (const int e = out.Open(job.output, options_.command == Command::Decodify
                                                          ? SafeOutput::Access::OwnerOnly
                                                          : SafeOutput::Access::Default)) {
            return report.Fail("cannot write " + job.output + ": " + (out.Refusal() ? out.Refusal() : ErrorText(e)));
        }
        ByteSink& sink = stdoutSink ? static_cast<ByteSink&>(*stdoutSink) : out.Sink();
        RunOptions run;
        run.threads = threads;
        run.makeCipher = [] { return std::make_unique<TDCP_blowfish>(); };
        run.progress = progress;
        try {
            if (options_.command == Command::Decodify) {
                if (DecodeFile(cipher, password_.View(), source, sink, run) == DecodeResult::Refused)
                    return report.Refuse(job.input + ": wrong password, or not a protected file; nothing written");
            } else {
                EncodeFile(cipher, password_.View(), source, sink, run);
            }
            if (stdoutSink) {
                stdoutSink->Flush();
            } else if (out.Commit().otherLinks && !options_.quiet) {
                report.Say("note: other hard links to the earlier " + job.output + " keep its old content");
            }
        } catch (const Cancelled&) {
            return Interrupted(report, job, &out);
        } catch (const IoError& e) {
            if (e.TooShort()) return report.Refuse(job.input + ": not a protected file (shorter than 32 bytes); nothing written");
            return report.Fail(job.input + ": " + e.what() + Kept(job, out));
        } catch (const std::exception& e) {  // out of memory or threads, say
            return report.Fail(job.input + ": " + e.what() + Kept(job, out));
        }
        return report;
    }

    // Prints what a job said and counts its status.
    void Print(const Report& report)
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
    int Finish(std::size_t jobs) const
    {
        if (jobs > 1 && !options_.quiet)
            std::fprintf(stderr, "zanfo-cli: %d done, %d refused, %d failed\n", done_, refused_, failed_);
        return worst_;
    }

    void Record(int status)
    {
        worst_ = status == kInterrupted || worst_ == kInterrupted ? kInterrupted : std::max(worst_, status);
    }

    // How the jobs share the threads: one after the other, each spread over
    // all of them, or several at once, each on a thread of its own.
    enum class Threading { Files, Jobs };
    void SetThreading(Threading threading) { threading_ = threading; }

private:
    Report Check(Report& report, const Job& job, TDCP_blockcipher& cipher, ByteSource& source) const
    {
        DecodeResult result;
        try {
            result = CheckKey(cipher, password_.View(), source);
        } catch (const IoError& e) {
            if (e.TooShort()) return report.Refuse(job.input + ": not a protected file (shorter than 32 bytes)");
            return report.Fail(job.input + ": " + e.what());
        } catch (const Cancelled&) {
            return Interrupted(report, job, nullptr);
        }
        report.status = result == DecodeResult::Refused ? kRefused : kDone;
        report.out = job.input + (result == DecodeResult::Refused ? ": the password does not open it\n"
                                                                  : ": the password opens it\n");
        return report;
    }

    std::string Kept(const Job& job, const SafeOutput& out) const
    {
        if (job.output == kStream) return "; standard output holds what was written before";
        return out.Exists() ? "; nothing written (" + job.output + " is as it was)" : "; nothing written";
    }

    Report Interrupted(Report& report, const Job& job, const SafeOutput* out) const
    {
        report.Say(job.input + ": interrupted" + (out ? Kept(job, *out) : std::string()));
        report.status = kInterrupted;
        return report;
    }

    int Fail(const std::string& text)
    {
        Say(text);
        ++failed_;
        Record(kFailed);
        return kFailed;
    }

    const Options& options_;
    PasswordBytes password_;
    Threading threading_ = Threading::Files;
    int done_ = 0, refused_ = 0, failed_ = 0, worst_ = kDone;
};

// The size of a job's input for its progress line; 0 when unknown.
std::uint64_t InputSize(const Job& job)
{
    struct stat st;
    const int known = job.input == kStream ? ::fstat(STDIN_FILENO, &st) : ::stat(job.input.c_str(), &st);
    return known == 0 && S_ISREG(st.st_mode) ? std::uint64_t(st.st_size) : 0;
}

// Several jobs at once are only for regular files in and out: nothing then
// keeps a worker waiting on another process.
bool AllRegularFiles(const std::vector<Job>& jobs)
{
    for (const Job& job : jobs) {
        struct stat st;
        if (job.input == kStream || job.output == kStream || ::stat(job.input.c_str(), &st) != 0 ||
            !S_ISREG(st.st_mode))
            return false;
    }
    return true;
}

// One job after the other; each may spread its work over every thread.
void RunInTurn(Runner& runner, const Options& options, const std::vector<Job>& jobs)
{
    TDCP_blowfish cipher;
    const bool show = options.progress && !options.quiet && ::isatty(STDERR_FILENO);
    for (const Job& job : jobs) {
        if (cancelRequested) {
            runner.Record(kInterrupted);
            return;
        }
        Report report;
        {
            ProgressLine line(job.input, InputSize(job), show);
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
                      options.progress && !options.quiet && ::isatty(STDERR_FILENO));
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

int Run(int argc, char** argv)
{
    int status = kDone;
    const auto options = Parse(argc, argv, status);
    if (!options) return status;
    CatchInterrupts();

    Runner runner(*options);
    std::vector<Job> ready;
    const std::vector<Job> jobs = runner.Plan();
    for (const Job& job : jobs) {
        if (cancelRequested) break;
        if (runner.Ready(job)) ready.push_back(job);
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
    OpenClosedStandardStreams();
    return Flushed(Run(argc, argv));
}

}  // namespace zanfo::cli
