#include "Runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include "Password.h"
#include "base/Quote.h"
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

// A name as zanfo-cli prints it: quoted when it would speak to the terminal.
std::string Q(const std::string& name) { return QuotedName(name); }

bool EndsWithXxx(const std::string& name)
{
    if (name.size() < 4) return false;
    std::string end = name.substr(name.size() - 4);
    std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
    return end == ".xxx";
}

// Asks on the terminal whether an existing output may go; no terminal, no.
bool ConfirmReplace(const std::string& output)
{
    return ::isatty(STDIN_FILENO) && AskYesOnTerminal((Q(output) + " exists; replace it? [y/N] ").c_str());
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
    if (password.Empty()) return Say("warning: the password is empty: anyone can open the file");
    const Strength strength = EstimateStrength(password.View());
    if (strength.level >= StrengthLevel::Fair) return;
    Say("warning: a weak password: one graphics card would guess it in " +
        EnglishTime(RoundedTime(strength.secondsToGuess)));
}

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
// Links and special files stay out, and no folder is visited twice, however
// often it shows (a bind mount of a folder inside itself, say).
std::vector<std::string> FilesBelow(const Options& options, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::set<std::pair<dev_t, ino_t>> seen;
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) seen.insert({st.st_dev, st.st_ino});
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
        if (::lstat(it->path().c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (!seen.insert({st.st_dev, st.st_ino}).second) it.disable_recursion_pending();
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        const std::string path = it->path().string();
        if (EndsWithXxx(path) == (options.command != Command::Codify)) files.push_back(path);
    }
    if (error) Say("cannot read all of " + Q(folder) + ": " + error.message());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

void Say(const std::string& text) { std::fprintf(stderr, "zanfo-cli: %s\n", text.c_str()); }

std::string ErrorText(int error) { return std::strerror(error); }

// The work the arguments describe; a name that cannot be worked on is
// reported and counted as failed.
std::vector<Job> Runner::Plan()
{
    std::vector<Job> jobs;
    for (const std::string& input : options_.inputs) {
        struct stat st;
        if (input != kStream && ::stat(input.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            if (!options_.recursive) {
                Fail(Q(input) + " is a folder (-r takes the files below it)");
                continue;
            }
            for (std::string& file : FilesBelow(options_, input)) {
                Job job;
                job.output = DefaultOutput(options_, file);
                job.input = std::move(file);
                jobs.push_back(std::move(job));
            }
            continue;
        }
        std::string output = DefaultOutput(options_, input);
        if (output.empty() && options_.command == Command::Decodify) {
            Fail(Q(input) + ": cannot guess the output name (it does not end in .xxx); name it with -o");
            continue;
        }
        Job job;
        job.input = input;
        job.output = std::move(output);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// What can be told before the password is asked: a missing input, an output
// that must not or may not be written.
bool Runner::Ready(Job& job)
{
    if (job.input != kStream && ::access(job.input.c_str(), R_OK) != 0) {
        Fail("cannot open " + Q(job.input) + ": " + ErrorText(errno));
        return false;
    }
    if (options_.command == Command::Check) return true;
    if (job.output == kStream) {
        if (options_.command == Command::Codify && ::isatty(STDOUT_FILENO)) {
            Fail(Q(job.input) + ": protected bytes are not written to a terminal; name an output with -o");
            return false;
        }
        // As cat: a run that wrote into its own input would feed on itself.
        struct stat in, out;
        if (job.input != kStream && ::stat(job.input.c_str(), &in) == 0 && ::fstat(STDOUT_FILENO, &out) == 0 &&
            S_ISREG(out.st_mode) && in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            Fail(Q(job.input) + ": standard output is this very file; nothing written");
            return false;
        }
        return true;
    }
    if (job.input != kStream && (job.input == job.output || SameFile(job.input, job.output))) {
        Fail(Q(job.input) + ": the input and the output are the same file");
        return false;
    }
    OutputPlace place;
    if (const int error = FindOutputPlace(job.output, place)) {
        Fail("cannot write " + Q(job.output) + ": " + (place.refusal ? place.refusal : ErrorText(error)));
        return false;
    }
    // An existing file is never lost to a slip of the keyboard.
    if (place.exists && !options_.force && !ConfirmReplace(job.output)) {
        Fail(Q(job.output) + " exists; nothing written (--force replaces it)");
        return false;
    }
    // What the user agreed to: this file replaced, or a name that was free.
    job.replaces = place.exists;
    job.agreed = place.exists ? IdOf(place.old) : FileId{};
    struct stat folder;
    job.place = {::fstat(place.folder.Get(), &folder) == 0 ? IdOf(folder) : FileId{}, place.name};
    return true;
}

bool Runner::OwnOutput(const Job& job, const std::vector<Job>& earlier)
{
    if (job.output == kStream || options_.command == Command::Check) return true;
    for (const Job& other : earlier)
        if (other.output != kStream && other.place == job.place) {
            Fail(Q(job.output) + " is the output of " + Q(other.input) + " too; nothing written for " + Q(job.input));
            return false;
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
        if (ok && options_.command == Command::Codify && !options_.quiet) WarnIfWeak(password_);
        break;
    case Source::Stdin: ok = ReadFromFd(STDIN_FILENO, password_, error); break;
    case Source::Fd: ok = ReadFromFd(options_.passwordFd, password_, error); break;
    case Source::File: {
        const UniqueFd file(::open(options_.passwordFile.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
        struct stat st;
        if (!file.Valid() || ::fstat(file.Get(), &st) != 0) {
            Say("cannot read the password file " + Q(options_.passwordFile) + ": " + ErrorText(errno));
            return false;
        }
        if ((st.st_mode & 044) && !options_.quiet)
            Say("warning: other users may read the password file " + Q(options_.passwordFile));
        ok = ReadFromFd(file.Get(), password_, error);
        break;
    }
    }
    // An empty line from a file or a descriptor is more often a slip (an
    // empty file, a variable that was not set) than a choice: codify takes it
    // only when asked to.
    if (ok && password_.Empty() && options_.command == Command::Codify && options_.source != Source::Terminal &&
        !options_.emptyPassword) {
        Say("the password is empty; nothing was done (--empty-password takes it)");
        return false;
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
Report Runner::Process(const Job& job, TDCP_blockcipher& cipher, unsigned threads,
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
            return report.Fail("cannot open " + Q(job.input) + ": " + ErrorText(error));
        }
        in = owned.Get();
    }
    const InputState before = StateOf(in);
    FileSource source(in);
    if (options_.command == Command::Check) return Check(report, job, cipher, source);

    SafeOutput out;
    std::optional<FileSink> stdoutSink;
    if (job.output == kStream) {
        stdoutSink.emplace(STDOUT_FILENO);
    } else if (const int e = out.Open(job.output, options_.command == Command::Decodify
                                                      ? SafeOutput::Access::OwnerOnly
                                                      : SafeOutput::Access::Default)) {
        return report.Fail("cannot write " + Q(job.output) + ": " + (out.Refusal() ? out.Refusal() : ErrorText(e)));
    }
    // The output is what the user agreed to when it was checked, or nothing is written.
    if (!stdoutSink && (out.Exists() != job.replaces || (job.replaces && out.ExistingId() != job.agreed)))
        return report.Fail(Q(job.output) + (job.replaces ? " changed" : " appeared") +
                           " after it was checked; nothing written");
    ByteSink& sink = stdoutSink ? static_cast<ByteSink&>(*stdoutSink) : out.Sink();
    RunOptions run;
    run.threads = threads;
    run.makeCipher = [] { return std::make_unique<TDCP_blowfish>(); };
    run.progress = progress;
    try {
        if (options_.command == Command::Decodify) {
            if (DecodeFile(cipher, password_.View(), source, sink, run) == DecodeResult::Refused)
                return report.Refuse(Q(job.input) + ": wrong password, or not a protected file; nothing written");
        } else {
            EncodeFile(cipher, password_.View(), source, sink, run);
        }
        if (ChangedSince(before, in, source.Consumed())) throw IoError::InputChanged();
        if (stdoutSink) {
            stdoutSink->Flush();
        } else if (out.Commit().otherLinks && !options_.quiet) {
            report.Say("note: other hard links to the earlier " + Q(job.output) + " keep its old content");
        }
    } catch (const Cancelled&) {
        return Interrupted(report, job, &out);
    } catch (const IoError& e) {
        if (e.TooShort()) return report.Refuse(Q(job.input) + ": not a protected file (shorter than 32 bytes); nothing written");
        switch (e.Reason()) {
        case IoError::Why::NameTaken: return report.Fail(Q(job.output) + " appeared after it was checked; nothing written");
        case IoError::Why::NotTheFileChecked:
            return report.Fail(Q(job.output) + " changed after it was checked; nothing written");
        case IoError::Why::InputChanged:
            return report.Fail(Q(job.input) + " changed while it was read" + Kept(job, out));
        default: return report.Fail(Q(job.input) + ": " + e.what() + Kept(job, out));
        }
    } catch (const std::exception& e) {  // out of memory or threads, say
        return report.Fail(Q(job.input) + ": " + e.what() + Kept(job, out));
    }
    return report;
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
int Runner::Finish(std::size_t jobs) const
{
    if (jobs > 1 && !options_.quiet)
        std::fprintf(stderr, "zanfo-cli: %d done, %d refused, %d failed\n", done_, refused_, failed_);
    return worst_;
}

void Runner::Record(int status)
{
    worst_ = status == kInterrupted || worst_ == kInterrupted ? kInterrupted : std::max(worst_, status);
}

Report Runner::Check(Report& report, const Job& job, TDCP_blockcipher& cipher, ByteSource& source) const
{
    DecodeResult result;
    try {
        result = CheckKey(cipher, password_.View(), source);
    } catch (const IoError& e) {
        if (e.TooShort()) return report.Refuse(Q(job.input) + ": not a protected file (shorter than 32 bytes)");
        return report.Fail(Q(job.input) + ": " + e.what());
    } catch (const Cancelled&) {
        return Interrupted(report, job, nullptr);
    }
    report.status = result == DecodeResult::Refused ? kRefused : kDone;
    report.out = Q(job.input) + (result == DecodeResult::Refused ? ": the password does not open it\n"
                                                              : ": the password opens it\n");
    return report;
}

std::string Runner::Kept(const Job& job, const SafeOutput& out) const
{
    if (job.output == kStream) return "; standard output holds what was written before";
    return out.Exists() ? "; nothing written (" + Q(job.output) + " is as it was)" : "; nothing written";
}

Report Runner::Interrupted(Report& report, const Job& job, const SafeOutput* out) const
{
    report.Say(Q(job.input) + ": interrupted" + (out ? Kept(job, *out) : std::string()));
    report.status = kInterrupted;
    return report;
}

int Runner::Fail(const std::string& text)
{
    Say(text);
    ++failed_;
    Record(kFailed);
    return kFailed;
}

}  // namespace zanfo::cli
