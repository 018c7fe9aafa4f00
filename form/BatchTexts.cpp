/*
 * Turns the plans, failures and results of a run over many files into the texts both windows show,
 * built from the current language's notes. A private helper fills each note's %1–%4 marks, and two
 * more build the "N files in M folders" count and the reason for one failure. The prompt, the
 * question about existing outputs, the failure lines and the summary all list at most a few names
 * and then "and N more". BatchLabel keeps a run's start time between FileStarted and Text, so each
 * file's start has to be reported before its label is asked for.
 */
#include "BatchTexts.h"

#include <cerrno>
#include <cstring>

#include "Form.h"
#include "jobs/Plugins.h"
#include "base/Quote.h"
#include "lang/MessageTexts.h"

namespace zanfo::form {
namespace {

// The note with %1, %2, %3 put in.
std::string Said(NoteId note, const std::string& a, const std::string& b = {}, const std::string& c = {},
                 const std::string& d = {})
{
    // Only the first occurrence of each mark is replaced, and an argument whose mark the note
    // lacks is dropped without a word.
    std::string text = NoteTexts[note];
    for (const auto& [mark, value] : {std::pair{"%1", &a}, {"%2", &b}, {"%3", &c}, {"%4", &d}})
        if (const auto at = text.find(mark); at != std::string::npos) text.replace(at, 2, *value);
    return text;
}

// With 12 files in 2 folders, this is BatchInFolders with BatchFiles("12") as %1 and "2" as %2.
// With no folders it is just the file count, and a single file uses its own note rather than the
// plural one.
std::string Count(std::size_t files, std::size_t folders)
{
    const std::string count = files == 1 ? NoteTexts[BatchOneFile] : Said(BatchFiles, std::to_string(files));
    if (folders == 0) return count;
    return folders == 1 ? Said(BatchInOneFolder, count) : Said(BatchInFolders, count, std::to_string(folders));
}

std::string Why(const jobs::BatchFailure& failure)
{
    using W = jobs::BatchFailure::Why;
    // A nonzero error code wins over the failure's detail. CannotWrite reverses that order and
    // shows a non-empty detail in place of the system's text.
    const std::string system = failure.error ? SystemErrorText(failure.error) : failure.detail;
    switch (failure.why) {
    case W::NotAFile: return NoteTexts[WhyNotAFile];
    case W::NotProtected: return NoteTexts[WhyNotProtected];
    case W::FolderUnreadable: return NoteTexts[WhyFolderUnreadable];
    case W::SameFile: return NoteTexts[WhySameFile];
    case W::SharedOutput: return Said(WhySharedOutput, QuotedName(failure.detail));
    case W::CannotRead: return Said(WhyCannotRead, system);
    case W::CannotWrite: return Said(WhyCannotWrite, failure.detail.empty() ? system : failure.detail);
    case W::WrongPassword: return NoteTexts[WhyWrongPassword];
    case W::ForKeys: return NoteTexts[WhyForKeys];
    case W::NoKeyOpens: return NoteTexts[WhyNoKeyOpens];
    case W::Damaged: return NoteTexts[WhyDamaged];
    case W::NotCarried: return NoteTexts[WhyNotCarried];
    case W::Failed: return failure.detail;
    // Here the detail is not shown: it is mapped through PluginWhyNote to one of the notes, and
    // the plugin's name goes in front of it.
    case W::PluginFailed: return Said(WhyPluginFailed, failure.plugin, NoteTexts[jobs::PluginWhyNote(failure.detail)]);
    case W::KeptCopyDiffers: return NoteTexts[WhyKeptCopyDiffers];
    case W::KeptChanged: return NoteTexts[WhyKeptChanged];
    case W::KeptNoTrash: return Said(WhyKeptNoTrash, system);
    case W::KeptUnread: return Said(WhyKeptUnread, system);
    }
    // Reached only for a value outside the enum, which gets an empty reason.
    return {};
}

}  // namespace

std::string BatchPrompt(const jobs::BatchPlan& plan)
{
    const bool protect = plan.direction == jobs::Direction::Codify;
    std::string prompt = Said(protect ? BatchProtect : BatchRestore, Count(plan.files.size(), plan.folders));
    constexpr std::size_t kShown = 3;
    for (std::size_t k = 0; k < plan.files.size() && k < kShown; ++k) prompt += '\n' + QuotedName(plan.files[k].input);
    // With 5 files, three names are listed and then BatchMore with "2".
    if (plan.files.size() > kShown) prompt += '\n' + Said(BatchMore, std::to_string(plan.files.size() - kShown));
    // The line's own prompt, just above it, under the names.
    return prompt + "\n\n" + MessageTexts[protect ? MsgCodifyPrompt : MsgDecodifyPrompt];
}

std::string BatchExistingText(const std::vector<std::string>& names)
{
    // Fixed at 5 so that the window can tell whether it has more names to show. With 7 names, 5
    // are quoted and then "2 more".
    constexpr std::size_t kShown = kBatchNamesShown;
    std::string list;
    for (std::size_t k = 0; k < names.size() && k < kShown; ++k) {
        if (!list.empty()) list += '\n';
        list += QuotedName(names[k]);
    }
    if (names.size() > kShown) list += '\n' + Said(BatchMore, std::to_string(names.size() - kShown));
    return Said(BatchExisting, list);
}

std::string BatchAllSkipped(const jobs::BatchPlan& plan)
{
    // Every planned file counts as skipped here. The plan's refused paths follow, one line each.
    std::string text = Said(BatchSkipped, std::to_string(plan.files.size()));
    if (!plan.refused.empty()) text += '\n' + BatchFailures(plan.refused);
    return text;
}

std::string BatchFailures(const std::vector<jobs::BatchFailure>& failures)
{
    std::string lines;
    for (const jobs::BatchFailure& failure : failures) {
        if (!lines.empty()) lines += '\n';
        lines += QuotedName(failure.path) + ": " + Why(failure);
    }
    return lines;
}

std::string BatchSummary(const jobs::BatchPlan& plan, const jobs::BatchResult& result)
{
    const bool protect = plan.direction == jobs::Direction::Codify;
    std::string summary =
        Said(protect ? BatchProtected : BatchRestored, std::to_string(result.done), std::to_string(plan.files.size()));
    if (result.skipped) summary += '\n' + Said(BatchSkipped, std::to_string(result.skipped));
    // Protecting leaves each original where it was unless the user asked otherwise.
    if (protect && plan.trashOriginals && result.trashed)
        summary += '\n' + Said(BatchOriginalsTrashed, std::to_string(result.trashed));
    // Set when some files were done but their originals were not moved, whether or not the user
    // asked to trash them.
    if (protect && result.done > result.trashed) summary += '\n' + NoteTexts[BatchOriginalsStay];
    if (result.cancelled) summary += '\n' + Said(BatchCancelled, std::to_string(result.notStarted));
    return summary;
}

// The time left is told once a file is done and the run has gone on for a
// few seconds (the first files say little of the rest before), and only when
// it is worth saying.
void BatchLabel::FileStarted(std::size_t number, std::size_t count, std::chrono::steady_clock::time_point now)
{
    using namespace std::chrono;
    // A number of 0 or 1 marks a fresh run, so each password's run measures its own time.
    if (number <= 1) start_ = now;  // a run's first file (another password's run starts anew)
    number_ = number;
    count_ = count;
    const double elapsed = duration<double>(now - start_).count();
    const std::size_t done = number - 1;
    secondsLeft_ = 0;
    // For example, starting file 5 of 20 at 8 s gives 4 done at 2 s each, so 16 left times 2 s is
    // 32 s, which is told. Before 3 s have passed, or while nothing is done, the estimate stays 0.
    if (done == 0 || elapsed < 3) return;
    const double left = elapsed / double(done) * double(count - done);
    // Anything under 10 s is left unsaid, and Text then omits the time.
    if (left >= 10) secondsLeft_ = left;
}

std::string BatchLabel::Text(const std::string& doing) const
{
    const std::string number = std::to_string(number_), count = std::to_string(count_);
    if (secondsLeft_ == 0) return Said(BatchNumber, doing, number, count);
    return Said(BatchNumberLeft, doing, number, count, GuessTimeText(RoundedTime(secondsLeft_)));
}

std::string BatchTryAnotherText(std::size_t files) { return Said(BatchTryAnother, std::to_string(files)); }

std::string BatchKeysTimeText(std::size_t modernFiles, double seconds)
{
    return Said(BatchKeysTime, std::to_string(modernFiles), GuessTimeText(RoundedTime(seconds)));
}

}  // namespace zanfo::form
