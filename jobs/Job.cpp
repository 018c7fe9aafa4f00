#include "Job.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>

#include "crypto/SecretBytes.h"
#include "crypto/Wipe.h"
#include "files/Platform.h"
#include "format/Cancel.h"
#include "format/ProtectedFile.h"
#include "format/age/Age.h"
#include "format/age/Keys.h"
#include "format/age/Plugin.h"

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

// A source whose first bytes were read to tell its format, and are given again.
class Peeked final : public ByteSource {
public:
    explicit Peeked(ByteSource& source) : source_(source)
    {
        size_ = source_.Read(head_, sizeof head_);
    }
    std::string_view Head() const { return {reinterpret_cast<const char*>(head_), size_}; }
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override
    {
        const std::size_t n = std::min(count, size_ - at_);
        std::copy(head_ + at_, head_ + at_ + n, buffer);
        at_ += n;
        // Fewer only at the end: what the head could not give, the source does.
        return n < count && size_ == sizeof head_ ? n + source_.Read(buffer + n, count - n) : n;
    }
    bool MayWait() const override { return source_.MayWait(); }
    bool CancelEndsWaits() const override { return source_.CancelEndsWaits(); }

private:
    ByteSource& source_;
    std::uint8_t head_[64];
    std::size_t size_ = 0, at_ = 0;
};

// Why a file that a walk found was not opened, when it is no longer that file.
const char* NotAsFound(const JobSpec& what, int error)
{
    return what.found && (error == ELOOP || error == EINVAL)
               ? "it is no longer the file found in its folder (a link or another file took its place)"
               : nullptr;
}

// Takes what a protected copy gives back and compares it with the original,
// read again beside it. The original's bytes are plain text: they are read
// into storage that is wiped.
class Comparing final : public ByteSink {
public:
    explicit Comparing(ByteSource& original) : original_(original), scratch_(kScratch) {}
    std::size_t Write(const std::uint8_t* data, std::size_t count) override
    {
        for (std::size_t at = 0; at < count && same_;) {
            const std::size_t n = std::min(count - at, scratch_.size());
            same_ = original_.Read(scratch_.data(), n) == n && std::memcmp(scratch_.data(), data + at, n) == 0;
            at += n;
        }
        return count;
    }
    // Everything given back was the original's, and nothing of it is left over.
    bool Same()
    {
        if (!same_) return false;
        const bool ended = original_.Read(scratch_.data(), 1) == 0;
        scratch_.Wipe();
        return ended;
    }

private:
    static constexpr std::size_t kScratch = 256 * 1024;
    ByteSource& original_;
    SecretBytes scratch_;
    bool same_ = true;
};

RunOptions OptionsOf(JobHost& host)
{
    RunOptions options;
    options.threads = host.Threads();
    // A host with no cipher to spare decrypts the classic format on one thread.
    if (options.threads > 1 && host.NewCipher()) options.makeCipher = [&host] { return host.NewCipher(); };
    options.progress = [&host](std::uint64_t done) { host.Progress(done); };
    options.deriving = [&host](bool started) { host.Deriving(started); };
    options.derivationMemory = host.DerivationMemory();
    options.startThread = StartQuietThread;
    return options;
}

Outcome Failing(Outcome outcome, const IoError& error)
{
    outcome.kind = Outcome::Kind::Failed;
    outcome.failure = error;
    return outcome;
}

}  // namespace

std::uint64_t DerivationBudget(unsigned threads) { return threads > 1 ? AvailableMemory() / 2 : 0; }

double KeyDerivationSeconds(std::size_t files, unsigned threads, std::uint64_t budget)
{
    constexpr double kSecondsEach = 1.0;
    constexpr std::uint64_t kMemoryEach = std::uint64_t(256) << 20;
    const std::uint64_t atOnce = std::clamp<std::uint64_t>(budget / kMemoryEach, 1, std::max(threads, 1u));
    return double(files) * kSecondsEach / double(atOnce);
}

Format FormatOfFile(const std::string& path)
{
    InputFile input;
    if (input.Open(path, InputKind::RegularOnly) != 0) return Format::Classic;
    try {
        Peeked peeked(input.Source());
        return age::LooksLikeAge(peeked.Head()) ? Format::Age : Format::Classic;
    } catch (const IoError&) {
        return Format::Classic;
    }
}

bool ForPeoplesKeys(const std::string& path)
{
    if (FormatOfFile(path) != Format::Age) return false;
    InputFile input;
    if (input.Open(path, InputKind::RegularOnly) != 0) return false;
    try {
        return age::WhoFor(input.Source()) == age::MadeFor::Keys;
    } catch (const IoError&) {
        return false;
    }
}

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
        if (what.found) {
            error = TryOpen(*what.found);
        } else if (what.inputKind == InputKind::RegularOnly) {
            // Opened and closed again: anything but a regular file is refused
            // without waiting for a writer at a pipe.
            error = TryOpen(what.input, what.inputKind);
        } else {
            Readable(what.input, error);
        }
        if (error) return Problem(Checked::Problem::InputFailed, error, NotAsFound(what, error));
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

Outcome Run(const JobSpec& what, const Checked& checked, const RunPassword& password, TDCP_blockcipher& cipher,
            JobHost& host)
{
    Outcome outcome;
    outcome.outputExisted = checked.outputExists;
    InputFile input;
    if (what.input == kStream) {
        input.OpenStandardInput();
    } else if (const int error = what.found ? input.Open(*what.found) : input.Open(what.input, what.inputKind)) {
        if (error == EINTR && cancelRequested) return Ending(outcome, Outcome::Kind::Interrupted);
        return Ending(outcome, Outcome::Kind::InputFailed, error, NotAsFound(what, error));
    }
    try {
        const RunOptions options = OptionsOf(host);

        // A protected file's format is in its first bytes, whatever its name.
        std::optional<Peeked> peeked;
        ByteSource* source = &input.Source();
        outcome.format = what.format;
        if (what.direction != Direction::Codify) {
            peeked.emplace(input.Source());
            source = &*peeked;
            outcome.format = age::LooksLikeAge(peeked->Head()) ? Format::Age : Format::Classic;
        }
        const bool modern = outcome.format == Format::Age;
        const bool keys = password.identities || password.recipients || password.programs;
        static const std::vector<age::Recipient> noRecipients;
        static const std::vector<age::Identity> noIdentities;
        static const std::vector<age::KeyProgram*> noPrograms;
        const auto& recipients = password.recipients ? *password.recipients : noRecipients;
        const auto& identities = password.identities ? *password.identities : noIdentities;
        const auto& programs = password.programs ? *password.programs : noPrograms;
        // A classic file opens with a password alone.
        if (!modern && keys && what.direction != Direction::Codify) {
            outcome.forPassword = true;
            return Ending(outcome, Outcome::Kind::WrongPassword);
        }
        // No classic file was made with a password its code page cannot hold.
        if (!modern && !password.classic && what.direction != Direction::Codify)
            return Ending(outcome, Outcome::Kind::NotCarried);
        const auto told = [&](const age::Outcome& result) {
            switch (result.failure) {
            case age::Failure::None:
                outcome.openedWith = result.openedWith;
                return Outcome::Kind::Done;
            case age::Failure::NoMatch:
                outcome.forKeys = !keys && result.madeFor == age::MadeFor::Keys;
                outcome.forPassword = keys && result.madeFor == age::MadeFor::Passphrase;
                return Outcome::Kind::WrongPassword;
            default:
                outcome.damage = result.reason;
                // Its header's MAC or a chunk's tag does not hold: what was written was changed.
                outcome.changedAfter = result.failure == age::Failure::Hmac || result.failure == age::Failure::Payload;
                return Outcome::Kind::Damaged;
            }
        };

        if (what.direction == Direction::Check) {
            if (modern) {
                const RunScope scope(host, what.input, input.Size());
                // Told first: it notes the damage in `outcome`, which Ending takes a copy of.
                const Outcome::Kind kind = told(keys ? age::CheckWith(identities, *source, options, programs)
                                                     : age::Check(password.text, *source, options));
                return Ending(outcome, kind);
            }
            return Ending(outcome, CheckKey(*password.classic, *source) == DecodeResult::Refused
                                       ? Outcome::Kind::WrongPassword
                                       : Outcome::Kind::Done);
        }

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

        Outcome::Kind result = Outcome::Kind::Done;
        {
            const RunScope scope(host, what.input, input.Size());
            if (modern && what.direction == Direction::Codify && keys)
                age::EncryptFor(recipients, *source, sink, options, programs);
            else if (modern && what.direction == Direction::Codify)
                age::Encrypt(password.text, *source, sink, age::kWorkFactor, options);
            else if (modern && keys)
                result = told(age::DecryptWith(identities, *source, sink, options, programs));
            else if (modern)
                result = told(age::Decrypt(password.text, *source, sink, options));
            else if (what.direction == Direction::Codify)
                EncodeFile(cipher, *password.classic, *source, sink, options);
            else if (DecodeFile(cipher, *password.classic, *source, sink, options) == DecodeResult::Refused)
                result = Outcome::Kind::WrongPassword;
        }
        // Plain text of a file that failed is never named: the output is
        // dropped as it goes (standard output holds what was written).
        if (result != Outcome::Kind::Done) return Ending(outcome, result);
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
    } catch (const age::PluginFailure& e) {  // nothing was written
        outcome.plugin = e.program;
        outcome.pluginSaid = e.said;
        return Failing(outcome, IoError(0, e.what()));
    } catch (const std::exception& e) {  // out of memory or threads, say
        return Failing(outcome, IoError(0, e.what()));
    }
}

OriginalFate TrashOriginal(const JobSpec& what, const RunPassword& password, TDCP_blockcipher& cipher,
                           JobHost& host)
{
    using K = OriginalFate::Kind;
    InputFile copy, original;
    if (const int error = copy.Open(what.output, InputKind::RegularOnly)) return {K::Failed, error};
    if (const int error = what.found ? original.Open(*what.found) : original.Open(what.input, InputKind::RegularOnly))
        return {error == ELOOP || error == ENOENT ? K::Changed : K::Failed, error};
    try {
        Comparing comparing(original.Source());
        bool opened = false;
        {
            const RunScope scope(host, what.input, copy.Size());
            const RunOptions options = OptionsOf(host);
            if (what.format == Format::Age && (password.recipients || password.programs))
                opened = false;  // a copy for others' keys: no key here may open it to compare
            else if (what.format == Format::Age)
                opened = age::Decrypt(password.text, copy.Source(), comparing, options).failure == age::Failure::None;
            else
                opened = password.classic &&
                         DecodeFile(cipher, *password.classic, copy.Source(), comparing, options) == DecodeResult::Accepted;
        }
        if (!opened || !comparing.Same() || copy.Changed()) return {K::CopyDiffers};
        switch (const int error = original.MoveToTrash(what.found ? what.found->path : what.input)) {
        case 0: return {K::Trashed};
        case kNotTheFileRead: return {K::Changed};
        default: return {K::NoTrash, error};
        }
    } catch (const Cancelled&) {
        return {K::Interrupted};
    } catch (const IoError& e) {
        return {K::Failed, e.Code()};
    } catch (const std::exception&) {  // out of memory or threads, say
        return {K::Failed};
    }
}

}  // namespace zanfo::jobs
