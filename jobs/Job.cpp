#include "Job.h"

#include <cerrno>
#include <exception>
#include <optional>

#include "files/Platform.h"
#include "format/Cancel.h"
#include "format/ProtectedFile.h"

namespace zanfo::jobs {
namespace {

Checked Problem(Checked::Problem problem, int error = 0, const char* refusal = nullptr)
{
    Checked checked;
    checked.problem = problem;
    checked.error = error;
    checked.refusal = refusal;
    return checked;
}

// Tells the host that the codec runs, and that it has ended, however it ends.
class RunScope {
public:
    RunScope(JobHost& host, const std::string& input, std::uint64_t total) : host_(host)
    {
        host_.RunStarted(input, total);
    }
    ~RunScope() { host_.RunEnded(); }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    JobHost& host_;
};

Outcome Ending(Outcome outcome, Outcome::Kind kind, int error = 0, const char* refusal = nullptr)
{
    outcome.kind = kind;
    outcome.error = error;
    outcome.refusal = refusal;
    return outcome;
}

Outcome Failing(Outcome outcome, const IoError& error)
{
    outcome.kind = Outcome::Kind::Failed;
    outcome.failure = error;
    return outcome;
}

}  // namespace

Checked Check(const JobSpec& what, JobHost& host)
{
    const bool toFile = what.direction != Direction::Check && what.output != kStream;
    // Looked at first, told after the input's problems.
    const OutputCheck output = toFile ? CheckOutput(what.output) : OutputCheck{};
    // Two names for one file count as equal names: writing the output must
    // never destroy the input. (A free output name is no file at all.)
    if (toFile && what.input != kStream &&
        (what.input == what.output || ((output.exists || output.error) && SameFile(what.input, what.output))))
        return Problem(Checked::Problem::SameFile);
    if (what.input != kStream) {
        int error = 0;
        if (what.inputKind == InputKind::RegularOnly) {
            // Opened and closed again: anything but a regular file is refused
            // without waiting for a writer at a pipe.
            InputFile input;
            error = input.Open(what.input, what.inputKind);
        } else {
            Readable(what.input, error);
        }
        if (error) return Problem(Checked::Problem::InputFailed, error);
    }
    if (what.direction == Direction::Check) return {};
    if (what.output == kStream) {
        if (what.direction == Direction::Codify && host.OutputIsTerminal())
            return Problem(Checked::Problem::OutputToTerminal);
        // As cat: a run that wrote into its own input would feed on itself.
        if (what.input != kStream && StandardOutputIs(what.input)) return Problem(Checked::Problem::OutputIsInput);
        return {};
    }
    if (output.error) return Problem(Checked::Problem::OutputFailed, output.error, output.refusal);
    // An existing file is never lost to a slip of the keyboard.
    if (output.exists && !host.AgreeToReplace(what.output)) return Problem(Checked::Problem::NotAgreed);
    Checked checked;
    checked.outputExists = output.exists;
    checked.existing = output.existing;
    checked.place = output.key;
    return checked;
}

Outcome Run(const JobSpec& what, const Checked& checked, const RunKey& key, TDCP_blockcipher& cipher,
            JobHost& host)
{
    Outcome outcome;
    outcome.outputExisted = checked.outputExists;
    InputFile input;
    if (what.input == kStream) {
        input.OpenStandardInput();
    } else if (const int error = input.Open(what.input, what.inputKind)) {
        if (error == EINTR && cancelRequested) return Ending(outcome, Outcome::Kind::Interrupted);
        return Ending(outcome, Outcome::Kind::InputFailed, error);
    }
    try {
        if (what.direction == Direction::Check)
            return Ending(outcome, CheckKey(key, input.Source()) == DecodeResult::Refused
                                       ? Outcome::Kind::WrongPassword
                                       : Outcome::Kind::Done);

        SafeOutput output;
        std::optional<StandardOutput> standard;
        if (what.output == kStream) {
            standard.emplace();
        } else {
            // A restored plain file is readable by its owner only.
            const auto access = what.direction == Direction::Decodify ? SafeOutput::Access::OwnerOnly
                                                                       : SafeOutput::Access::Default;
            if (const int error = output.Open(what.output, access))
                return Ending(outcome, Outcome::Kind::OutputFailed, error, output.Refusal());
            if (what.tellWhere) outcome.fullPath = output.FullPath();
            // The output is what the user agreed to when it was checked, or nothing is written.
            if (output.Exists() != checked.outputExists || (output.Exists() && output.Existing() != checked.existing))
                throw IoError::OutputMoved(checked.outputExists ? IoError::Why::NotTheFileChecked
                                                                : IoError::Why::NameTaken);
        }
        ByteSink& sink = standard ? standard->Sink() : output.Sink();

        RunOptions options;
        options.threads = host.Threads();
        // A host with no cipher to spare decrypts on one thread.
        if (options.threads > 1 && host.NewCipher()) options.makeCipher = [&host] { return host.NewCipher(); };
        options.progress = [&host](std::uint64_t done) { host.Progress(done); };
        options.startThread = StartQuietThread;
        DecodeResult result = DecodeResult::Accepted;
        {
            const RunScope scope(host, what.input, input.Size());
            if (what.direction == Direction::Codify)
                EncodeFile(cipher, key, input.Source(), sink, options);
            else
                result = DecodeFile(cipher, key, input.Source(), sink, options);
        }
        if (result == DecodeResult::Refused) return Ending(outcome, Outcome::Kind::WrongPassword);
        // What was read must be the whole of the file as it was when the run began.
        if (input.Changed()) throw IoError::InputChanged();
        if (standard) {
            standard->Flush();
            return outcome;
        }
        outcome.commit = output.Commit(host.Replacing());
        if (!outcome.commit.committed) return Ending(outcome, Outcome::Kind::KeptEarlier);
        return outcome;
    } catch (const Cancelled&) {
        return Ending(outcome, Outcome::Kind::Interrupted);
    } catch (const IoError& e) {
        return Failing(outcome, e);
    } catch (const std::exception& e) {  // out of memory or threads, say
        return Failing(outcome, IoError(0, e.what()));
    }
}

}  // namespace zanfo::jobs
