#include "BatchFlow.h"
#include "People.h"

#include <exception>
#include <set>

#include "BatchTexts.h"
#include "Form.h"
#include "crypto/Blowfish.h"
#include "format/RunKey.h"
#include "base/Quote.h"
#include "jobs/KeyFile.h"
#include "jobs/Plugins.h"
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

plugin::PluginUi& PluginUiOf(BatchQuestions& ui)
{
    plugin::PluginUi* plugins = ui.Plugins();
    return plugins ? *plugins : jobs::NoPluginUi();
}

// Protect for the people the user listed: the modern format, a stanza for
// each one's key. No copy can be opened again to check it (the keys that
// open it are theirs), so no original goes to the Trash.
template <typename Told>
int ProtectForPeople(jobs::BatchPlan& plan, const std::vector<std::string>& paths, const std::string& list,
                     jobs::Format format, TDCP_blockcipher& cipher, BatchQuestions& ui, Told told)
{
    jobs::People people = jobs::ReadPeople(list);
    if (people.badLine || people.shown.empty()) {  // the box lets no such list through
        bool usable = false;
        ui.Tell(PeopleStatus(people, usable), "");
        return 1;
    }
    if (format != jobs::Format::Age && !Prepare(plan, paths, plan.direction, jobs::Format::Age, ui)) return 1;
    plan.trashOriginals = false;
    const jobs::PluginPrograms programs = jobs::ProgramsOf(std::move(people.plugins), {}, PluginUiOf(ui));
    jobs::RunPassword keys;
    keys.recipients = &people.keys;
    keys.programs = &programs.running;
    jobs::BatchResult result = jobs::RunBatch(plan, keys, cipher, ui);
    ui.RunOver();
    std::string protectedFor = NoteTexts[ProtectedFor];
    protectedFor.replace(protectedFor.find("%1"), 2, jobs::PeopleShown(people));
    return told(plan, std::move(result), protectedFor);
}

// Adds what a run over some of the files came to.
void Add(jobs::BatchResult& to, jobs::BatchResult&& from)
{
    to.done += from.done;
    to.skipped += from.skipped;
    to.notStarted += from.notStarted;
    to.trashed += from.trashed;
    to.cancelled = to.cancelled || from.cancelled;
    for (jobs::BatchFailure& failure : from.failures) to.failures.push_back(std::move(failure));
}

// Open: the files of the plan protected for people's keys are taken out of it
// and opened with the user's key file, asked for (the one that opened files
// last is offered) with its passphrase where it has one. What they came to;
// a key file that cannot serve is said, and its files named as for keys.
jobs::BatchResult OpenWithKeyFile(jobs::BatchPlan& plan, LanguageStore& store, BatchQuestions& ui,
                                  TDCP_blockcipher& cipher, std::vector<jobs::BatchFile>& taken)
{
    jobs::BatchResult result;
    jobs::BatchPlan keyed = plan;
    keyed.files.clear();
    keyed.refused.clear();
    std::vector<jobs::BatchFile> rest;
    for (jobs::BatchFile& file : plan.files)
        (!file.skip && jobs::ForPeoplesKeys(file.input) ? keyed.files : rest).push_back(std::move(file));
    plan.files = std::move(rest);
    taken = keyed.files;
    if (keyed.files.empty()) return result;
    const auto forKeys = [&] {
        for (const jobs::BatchFile& file : keyed.files)
            result.failures.push_back({jobs::BatchFailure::Why::ForKeys, file.input, 0, {}, {}, {}});
        return result;
    };
    const std::optional<std::string> path = ui.RunDialog(KeyFileDialog(store, NoteTexts[NoteChooseKeyFile]));
    if (!path) return forKeys();
    const std::string name = QuotedName(*path);
    const auto said = [&name](NoteId note) {
        std::string text = NoteTexts[note];
        const std::size_t at = text.find("%1");
        return at == std::string::npos ? text : text.replace(at, 2, name);
    };
    jobs::KeyFile keys;
    const jobs::KeyFileProblem problem = jobs::ReadKeyFile(
        *path,
        [&](PasswordText& passphrase) {
            return ui.AskPassword(said(NoteKeyFilePassphrase), false, nullptr, nullptr, passphrase);
        },
        keys);
    if (problem.kind == jobs::KeyFileProblem::Kind::NoPassphrase) return forKeys();
    if (problem.kind != jobs::KeyFileProblem::Kind::None) {
        const auto refusal = jobs::KeyFileRefusalNote(problem);
        ui.Tell(said(jobs::KeyFileProblemNote(problem)),
                refusal ? NoteTexts[*refusal] : problem.error ? SystemErrorText(problem.error) : std::string());
        return forKeys();
    }
    // A hardware key's secret key is its plugin's to use.
    const jobs::PluginPrograms programs = jobs::ProgramsOf({}, std::move(keys.plugins), PluginUiOf(ui));
    jobs::RunPassword password;
    password.identities = &keys.identities;
    password.programs = &programs.running;
    result = jobs::RunBatch(keyed, password, cipher, ui);
    ui.RunOver();
    if (result.done > 0) StoreKeyFile(store, *path);
    return result;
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

    // Opening, the files for people's keys first, with the user's key file;
    // the others with a password.
    TDCP_blowfish cipher;
    jobs::BatchResult keyed;
    std::vector<jobs::BatchFile> keyedFiles;
    // What the summary counts: the files for keys beside the last password's.
    const auto told = [&](jobs::BatchPlan counted, jobs::BatchResult result, const std::string& more = {}) {
        for (const jobs::BatchFile& file : keyedFiles) counted.files.push_back(file);
        Add(result, jobs::BatchResult(keyed));
        ui.Tell(BatchSummary(counted, result) + (more.empty() ? "" : "\n" + more), BatchFailures(result.failures));
        return result.failures.empty() && !result.cancelled ? 0 : 1;
    };
    if (!protect) {
        keyed = OpenWithKeyFile(plan, store, ui, cipher, keyedFiles);
        if (keyed.cancelled || AllSkipped(plan)) {
            jobs::BatchPlan none = plan;
            none.files.clear();
            return told(none, {});
        }
    }

    // Opening, the box takes any character: a modern file may need it, and a
    // classic file whose password its code page cannot hold is named at the end.
    std::optional<jobs::Format> chosen = stored;
    PasswordText typed;
    bool trashOriginals = false;
    if (!ui.AskPassword(BatchPrompt(plan), protect, protect ? &chosen : nullptr, protect ? &trashOriginals : nullptr,
                        typed))
        return 1;
    if (protect)
        if (const std::optional<std::string> list = ui.PeoplesKeys())
            return ProtectForPeople(plan, paths, *list, format, cipher, ui, told);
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
    return told(plan, std::move(result));
}

}  // namespace zanfo::form
