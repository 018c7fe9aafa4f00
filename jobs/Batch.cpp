#include "Batch.h"

#include <cerrno>
#include <map>
#include <utility>

#include "files/Input.h"
#include "files/Platform.h"

namespace zanfo::jobs {
namespace {

// The name a protected file restores to: without its extension (none when
// the name is the extension alone).
std::string PlainName(const std::string& path)
{
    if (!EndsAsProtected(path)) return {};
    std::string plain = path.substr(0, path.size() - 4);
    if (plain.empty() || plain.back() == '/'
#ifdef _WIN32
        || plain.back() == '\\' || plain.back() == ':'
#endif
    )
        return {};
    return plain;
}

BatchFailure Failure(BatchFailure::Why why, const std::string& path, int error = 0, std::string detail = {})
{
    return {why, path, error, std::move(detail), {}, {}};
}

BatchFailure FailureOf(const std::string& path, const Checked& checked)
{
    using P = Checked::Problem;
    switch (checked.problem) {
    case P::SameFile: return Failure(BatchFailure::Why::SameFile, path);
    case P::InputFailed:
        return checked.refusal ? Failure(BatchFailure::Why::NotAFile, path, checked.error)
                               : Failure(BatchFailure::Why::CannotRead, path, checked.error);
    default: return Failure(BatchFailure::Why::CannotWrite, path, checked.error, checked.refusal ? checked.refusal : "");
    }
}

JobSpec SpecOf(const BatchPlan& plan, const BatchFile& file)
{
    return {file.input, file.output, plan.direction, InputKind::RegularOnly, true, plan.format, file.found};
}

}  // namespace

BatchPlan PlanBatch(const std::vector<std::string>& paths, Direction direction, Format format)
{
    BatchPlan plan;
    plan.direction = direction;
    plan.format = format;
    const bool protect = direction == Direction::Codify;
    // A file given by name, or one a walk found below a folder given.
    const auto take = [&](const std::string& input, const Found* found) {
        if (protect) {
            // Below a folder, what is protected already stays as it is.
            if (found && EndsAsProtected(input)) return;
            plan.files.emplace_back().input = input;
            plan.files.back().output = input + ExtensionOf(format);
        } else {
            std::string output = PlainName(input);
            if (output.empty()) {
                if (!found) plan.refused.push_back(Failure(BatchFailure::Why::NotProtected, input));
                return;
            }
            plan.files.emplace_back().input = input;
            plan.files.back().output = std::move(output);
        }
        if (found) plan.files.back().found = *found;
    };
    for (const std::string& path : paths) {
        if (IsFolder(path)) {
            ++plan.folders;
            std::string error;
            for (const FoundFile& file : FilesBelow(path, error)) take(file.path, &file.found);
            if (!error.empty()) plan.refused.push_back(Failure(BatchFailure::Why::FolderUnreadable, path, 0, error));
        } else if (RegularFileSize(path)) {
            take(path, nullptr);
        } else {
            plan.refused.push_back(Failure(BatchFailure::Why::NotAFile, path, errno));
        }
    }
    return plan;
}

std::vector<std::string> CheckBatch(BatchPlan& plan, JobHost& host)
{
    std::vector<std::string> existing;
    std::vector<BatchFile> kept;
    std::map<OutputKey, std::string> outputs;  // each output, and the input that writes it
    for (BatchFile& file : plan.files) {
        file.checked = Check(SpecOf(plan, file), host);
        if (file.checked.problem != Checked::Problem::None) {
            plan.refused.push_back(FailureOf(file.input, file.checked));
            continue;
        }
        if (!outputs.try_emplace(file.checked.place, file.input).second) {
            plan.refused.push_back(Failure(BatchFailure::Why::SharedOutput, file.input, 0, file.output));
            continue;
        }
        if (file.checked.outputExists) existing.push_back(file.output);
        kept.push_back(std::move(file));
    }
    plan.files = std::move(kept);
    return existing;
}

BatchResult RunBatch(const BatchPlan& plan, const RunPassword& password, TDCP_blockcipher& cipher, BatchHost& host)
{
    BatchResult result;
    result.failures = plan.refused;
    std::size_t number = 0;
    for (std::size_t k = 0; k < plan.files.size(); ++k) {
        const BatchFile& file = plan.files[k];
        if (file.skip) {
            ++result.skipped;
            continue;
        }
        host.FileStarted(++number, plan.files.size(), file.input);
        const Outcome outcome = Run(SpecOf(plan, file), file.checked, password, cipher, host);
        const auto fail = [&](BatchFailure::Why why, int error = 0, std::string detail = {}) {
            result.failures.push_back(Failure(why, file.input, error, std::move(detail)));
        };
        using K = Outcome::Kind;
        switch (outcome.kind) {
        case K::Done:
            ++result.done;
            if (plan.trashOriginals && plan.direction == Direction::Codify) {
                using F = OriginalFate::Kind;
                const OriginalFate fate = TrashOriginal(SpecOf(plan, file), password, cipher, host);
                switch (fate.kind) {
                case F::Trashed: ++result.trashed; break;
                case F::CopyDiffers: fail(BatchFailure::Why::KeptCopyDiffers); break;
                case F::Changed: fail(BatchFailure::Why::KeptChanged); break;
                case F::NoTrash: fail(BatchFailure::Why::KeptNoTrash, fate.error); break;
                case F::Failed: fail(BatchFailure::Why::KeptUnread, fate.error); break;
                case F::Interrupted:  // this file stays protected, its original kept
                    result.cancelled = true;
                    for (std::size_t rest = k + 1; rest < plan.files.size(); ++rest)
                        result.notStarted += !plan.files[rest].skip;
                    return result;
                }
            }
            break;
        case K::KeptEarlier: ++result.skipped; break;
        case K::WrongPassword:
            fail(outcome.forKeys        ? BatchFailure::Why::ForKeys
                 : password.identities ? BatchFailure::Why::NoKeyOpens
                                       : BatchFailure::Why::WrongPassword);
            break;
        case K::Damaged: fail(BatchFailure::Why::Damaged, 0, outcome.damage); break;
        case K::NotCarried: fail(BatchFailure::Why::NotCarried); break;
        case K::InputFailed:
            fail(outcome.refusal ? BatchFailure::Why::NotAFile : BatchFailure::Why::CannotRead, outcome.error);
            break;
        case K::OutputFailed:
            fail(BatchFailure::Why::CannotWrite, outcome.error, outcome.refusal ? outcome.refusal : "");
            break;
        case K::Failed:
            if (!outcome.plugin.empty()) {
                fail(BatchFailure::Why::PluginFailed, 0, outcome.failure->what());
                result.failures.back().plugin = outcome.plugin;
                result.failures.back().pluginSaid = outcome.pluginSaid;
                break;
            }
            fail(BatchFailure::Why::Failed, outcome.failure ? outcome.failure->Code() : 0,
                 outcome.failure ? outcome.failure->what() : "");
            break;
        case K::Interrupted:
            result.cancelled = true;
            for (std::size_t rest = k + 1; rest < plan.files.size(); ++rest) result.notStarted += !plan.files[rest].skip;
            return result;
        }
    }
    return result;
}

}  // namespace zanfo::jobs
