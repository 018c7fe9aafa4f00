#include "BatchFlow.h"

#include <exception>
#include <set>

#include "BatchTexts.h"
#include "Form.h"
#include "crypto/Blowfish.h"
#include "format/RunKey.h"
#include "lang/MessageTexts.h"

namespace zanfo::form {
namespace {

// The plan for the format, checked, and the question about the outputs that
// stand there asked: false when the user cancelled.
bool Prepare(jobs::BatchPlan& plan, const std::vector<std::string>& paths, jobs::Direction direction,
             jobs::Format format, BatchQuestions& ui)
{
    plan = jobs::PlanBatch(paths, direction, format);
    const std::vector<std::string> existing = jobs::CheckBatch(plan, ui);
    if (existing.empty()) return true;
    switch (ui.AskExisting(BatchExistingText(existing), existing)) {
    case BatchQuestions::Existing::Replace: return true;
    case BatchQuestions::Existing::Skip:
        for (jobs::BatchFile& file : plan.files) file.skip = file.checked.outputExists;
        return true;
    case BatchQuestions::Existing::Cancel: return false;
    }
    return false;
}

// Before a run whose files in the modern format take long for their keys
// alone, how long (the run derives them one at a time).
void SayHowLongTheKeysTake(const jobs::BatchPlan& plan, jobs::Format format, BatchQuestions& ui)
{
    std::size_t modern = 0;
    for (const jobs::BatchFile& file : plan.files)
        modern += !file.skip && (plan.direction == jobs::Direction::Codify
                                     ? format == jobs::Format::Age
                                     : jobs::HasExtension(file.input, jobs::Format::Age));
    // An original that goes to the Trash has its copy opened again first: a second key.
    const double seconds = jobs::KeyDerivationSeconds(modern * (plan.trashOriginals ? 2 : 1), 1, 0);
    if (seconds < jobs::kLongKeyWait) return;
    ui.Tell(BatchKeysTimeText(modern, seconds), "");
}

bool AllSkipped(const jobs::BatchPlan& plan)
{
    for (const jobs::BatchFile& file : plan.files)
        if (!file.skip) return false;
    return true;
}

}  // namespace

int RunBatchFlow(jobs::Direction direction, const std::vector<std::string>& paths, LanguageStore& store,
                 BatchQuestions& ui, const CodePage& page)
{
    const bool protect = direction == jobs::Direction::Codify;
    // With no choice stored, the outputs are planned in the classic format
    // until the box has the user's.
    const std::optional<jobs::Format> stored = protect ? StoredFormatChoice(store) : std::nullopt;
    jobs::Format format = stored.value_or(jobs::Format::Classic);
    jobs::BatchPlan plan;
    if (!Prepare(plan, paths, direction, format, ui)) return 1;
    // Nothing to work on, or every output kept as it was: no password to ask.
    if (plan.files.empty()) {
        ui.Tell(NoteTexts[BatchNothing], BatchFailures(plan.refused));
        return 1;
    }
    if (AllSkipped(plan)) {
        ui.Tell(NoteTexts[BatchNothing], BatchAllSkipped(plan));
        return plan.refused.empty() ? 0 : 1;
    }

    // Opening, the box takes any character: a modern file may need it, and a
    // classic file whose password its code page cannot hold is named at the end.
    std::optional<jobs::Format> chosen = stored;
    PasswordText typed;
    bool trashOriginals = false;
    if (!ui.AskPassword(BatchPrompt(plan), protect, protect ? &chosen : nullptr, protect ? &trashOriginals : nullptr,
                        typed))
        return 1;
    PasswordBytes bytes;
    const bool usable = Utf8ToPassword(typed.View(), page, bytes);
    if (protect) {
        if (typed.Empty() && !ui.AskYesNo(NoteTexts[AskEmptyPassword])) return 1;
        if (!chosen) return 1;  // the box waits for a choice: no window gives none
        if (chosen != stored) {
            try {
                StoreFormat(store, *chosen);
            } catch (const std::exception&) {  // remembered or not, this run takes it
            }
        }
        if (*chosen != format) {
            // The other format names other outputs: those are checked, and asked about, now.
            format = *chosen;
            if (!Prepare(plan, paths, direction, format, ui)) return 1;
        }
        plan.trashOriginals = trashOriginals;
    }

    SayHowLongTheKeysTake(plan, format, ui);
    TDCP_blowfish cipher;
    std::optional<RunKey> key;
    if (usable) key.emplace(cipher, bytes.View());
    jobs::BatchResult result = jobs::RunBatch(plan, {key ? &*key : nullptr, typed.View()}, cipher, ui);
    ui.RunOver();
    // Opening: a password that opened some of the files and not others is
    // likely one of several; the files it did not open may be tried with
    // another, as long as each password opens some.
    while (!protect && !result.cancelled && result.done > 0) {
        jobs::BatchPlan again = plan;
        again.files.clear();
        again.refused.clear();
        std::set<std::string> notOpened;
        for (const jobs::BatchFailure& failure : result.failures)
            if (failure.why == jobs::BatchFailure::Why::WrongPassword)
                notOpened.insert(failure.path);
            else
                again.refused.push_back(failure);  // named again in the next summary
        for (const jobs::BatchFile& file : plan.files)
            if (notOpened.count(file.input)) again.files.push_back(file);
        if (again.files.empty()) break;
        if (!ui.TellAndAsk(BatchSummary(plan, result), BatchFailures(result.failures),
                           BatchTryAnotherText(again.files.size())))
            return 1;
        PasswordText next;
        if (!ui.AskPassword(BatchPrompt(again), false, nullptr, nullptr, next)) return 1;
        PasswordBytes nextBytes;
        std::optional<RunKey> nextKey;
        if (Utf8ToPassword(next.View(), page, nextBytes)) nextKey.emplace(cipher, nextBytes.View());
        plan = std::move(again);
        result = jobs::RunBatch(plan, {nextKey ? &*nextKey : nullptr, next.View()}, cipher, ui);
        ui.RunOver();
    }
    ui.Tell(BatchSummary(plan, result), BatchFailures(result.failures));
    return result.failures.empty() && !result.cancelled ? 0 : 1;
}

}  // namespace zanfo::form
