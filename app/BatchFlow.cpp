#include "BatchFlow.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <optional>

#include "Dialogs.h"
#include "ProgressFeedback.h"
#include "Texts.h"
#include "ToolkitTexts.h"
#include "base/Quote.h"
#include "crypto/Blowfish.h"
#include "crypto/Secret.h"
#include "crypto/Wipe.h"
#include "files/Platform.h"
#include "form/BatchTexts.h"
#include "form/Form.h"
#include "format/CodePage.h"
#include "format/RunKey.h"
#include "jobs/Batch.h"
#include "lang/LanguageChoice.h"

namespace zanfo {
namespace {

QString Name(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(QuotedName(path))); }

// The language of the stored choice, for the texts and the toolkit's own.
class StoredLanguage final : public LanguageTarget {
public:
    void SetCaption(LanguageItem, const std::string&) override {}
    void SetLeft(LanguageItem, int) override {}
    void SetWidth(LanguageItem, int) override {}
    void LanguageApplied(zanfo::Language language) override { toolkit_.Use(language); }

private:
    ToolkitTexts toolkit_;
};

// The dialogs as the batch's host: the Trash for an earlier file, the question
// when it cannot go there, and the progress dialog of each file.
class Host final : public jobs::BatchHost {
public:
    explicit Host(bool protect) : protect_(protect), progress_(nullptr) {}
    ReplaceRule Replacing() override
    {
        ReplaceRule rule;
        rule.toTrash = true;
        rule.forGood = [](const std::string& path) {
            return AskYesNo(nullptr, Note(AskReplaceForGood).arg(Name(path)));
        };
        return rule;
    }
    unsigned Threads() override { return AvailableThreads(); }
    std::unique_ptr<TDCP_blockcipher> NewCipher() override { return std::make_unique<TDCP_blowfish>(); }
    void FileStarted(std::size_t number, std::size_t count, const std::string& input) override
    {
        const QString running = Note(protect_ ? NoteCodifying : NoteDecodifying).arg(Name(FileName(input)));
        title_ = Note(BatchNumber).arg(running).arg(number).arg(count);
        input_ = input;
    }
    // One dialog over the whole run, its label the file in progress.
    void RunStarted(const std::string&, std::uint64_t total) override { progress_.Next(title_, total); }
    void Progress(std::uint64_t done) override { progress_.Update(done); }
    void Deriving(bool started) override
    {
        progress_.Say(started ? Note(NoteDeriving).arg(Name(FileName(input_))) : QString());
    }
    void Done() { progress_.Finish(); }

private:
    static std::string FileName(const std::string& path)
    {
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    bool protect_;
    ProgressFeedback progress_;
    QString title_;
    std::string input_;
};

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// The files that stand at their output names already: replaced (true), kept
// (each marked to skip), or nothing at all (the run ends).
std::optional<bool> Existing(jobs::BatchPlan& plan, const std::vector<std::string>& existing)
{
    QStringList names;
    for (const std::string& name : existing) names << Name(name);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Zanfo"), Note(BatchExisting).arg(names.join(QLatin1Char('\n'))),
                    QMessageBox::NoButton);
    box.setObjectName(QStringLiteral("ExistingOutputs"));
    QPushButton* replace = box.addButton(Note(BatchReplace), QMessageBox::AcceptRole);
    QPushButton* skip = box.addButton(Note(BatchSkip), QMessageBox::RejectRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    replace->setObjectName(QStringLiteral("Replace"));
    skip->setObjectName(QStringLiteral("Skip"));
    box.setDefaultButton(skip);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == replace) return true;
    if (box.clickedButton() != skip) return std::nullopt;
    for (jobs::BatchFile& file : plan.files) file.skip = file.checked.outputExists;
    return false;
}

// The plan for the format, checked, and the question about existing outputs
// asked: false when the user cancelled.
bool Prepare(jobs::BatchPlan& plan, const std::vector<std::string>& paths, jobs::Format format, Host& host)
{
    plan = jobs::PlanBatch(paths, plan.direction, format);
    const std::vector<std::string> existing = jobs::CheckBatch(plan, host);
    return existing.empty() || Existing(plan, existing).has_value();
}

}  // namespace

int RunBatchFlow(jobs::Direction direction, const std::vector<std::string>& paths, LanguageStore& store)
{
    StoredLanguage language;
    try {
        RestoreLanguage(store, language);
    } catch (const std::exception&) {  // the stored choice unreadable: English
    }
    const bool protect = direction == jobs::Direction::Codify;
    jobs::Format format = protect ? form::StoredFormat(store) : jobs::Format::Classic;
    Host host(protect);
    jobs::BatchPlan plan;
    plan.direction = direction;
    if (!Prepare(plan, paths, format, host)) return 1;
    if (plan.files.empty()) {
        ShowPlainMessageBox(nullptr, Note(BatchNothing), Text(form::BatchFailures(plan.refused)));
        return 1;
    }

    // Opening, the box takes any character: a modern file may need it, and a
    // classic file whose password its code page cannot hold is named at the end.
    const jobs::Format stored = format;
    std::optional<QString> typed = PasswordBox::Ask(nullptr, Text(form::BatchPrompt(plan)), protect, protect ? &format : nullptr,
                                                    !protect || format == jobs::Format::Age, protect);
    if (!typed) return 1;
    QByteArray utf8 = typed->toUtf8();
    typed->fill(QChar(0));
    PasswordText text;
    for (const char c : utf8) text.Push(c);
    PasswordBytes bytes;
    const bool usable = Utf8ToPassword(text.View(), CodePage::Windows1252(), bytes);
    SecureZero(utf8.data(), std::size_t(utf8.size()));
    if (protect) {
        if (text.Empty() && !AskYesNo(nullptr, Note(AskEmptyPassword))) return 1;
        if (format != stored) {
            try {
                form::StoreFormat(store, format);
            } catch (const std::exception&) {  // remembered or not, this run takes it
            }
            // The other format names other outputs: those are checked, and asked about, now.
            if (!Prepare(plan, paths, format, host)) return 1;
        }
    }

    TDCP_blowfish cipher;
    std::optional<RunKey> key;
    if (usable) key.emplace(cipher, bytes.View());
    const jobs::BatchResult result = jobs::RunBatch(plan, {key ? &*key : nullptr, text.View()}, cipher, host);
    host.Done();

    ShowPlainMessageBox(nullptr, Text(form::BatchSummary(plan, result)), Text(form::BatchFailures(result.failures)));
    return result.failures.empty() && !result.cancelled ? 0 : 1;
}

}  // namespace zanfo
