#include "BatchFlow.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <optional>

#include "Dialogs.h"
#include "OpenDialog.h"
#include "PeopleBox.h"
#include "PluginDialogs.h"
#include "ProgressFeedback.h"
#include "Texts.h"
#include "ToolkitTexts.h"
#include "base/Quote.h"
#include "crypto/Blowfish.h"
#include "crypto/Secret.h"
#include "crypto/Wipe.h"
#include "files/Platform.h"
#include "form/BatchFlow.h"
#include "form/BatchTexts.h"
#include "form/Form.h"
#include "format/CodePage.h"
#include "lang/EnvironmentLanguage.h"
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

// The flow's questions in Qt's dialogs: the Trash for an earlier file, the
// question when it cannot go there, and one progress dialog over the run.
class Host final : public form::BatchQuestions {
public:
    Host(bool protect, LanguageStore& store) : protect_(protect), store_(store), progress_(nullptr) {}
    ReplaceRule Replacing() override
    {
        ReplaceRule rule;
        rule.toTrash = true;
        rule.forGood = [](const std::string& path) {
            return zanfo::AskYesNo(nullptr, Note(AskReplaceForGood).arg(Name(path)));
        };
        return rule;
    }
    unsigned Threads() override { return AvailableThreads(); }
    std::unique_ptr<TDCP_blockcipher> NewCipher() override { return std::make_unique<TDCP_blowfish>(); }
    void FileStarted(std::size_t number, std::size_t count, const std::string& input) override
    {
        label_.FileStarted(number, count);
        const QString running = Note(protect_ ? NoteCodifying : NoteDecodifying).arg(Name(FileName(input)));
        title_ = Text(label_.Text(running.toStdString()));
        input_ = input;
    }
    // One dialog over the whole run, its label the file in progress and the
    // count, kept while the file's key is derived.
    void RunStarted(const std::string&, std::uint64_t total) override { progress_.Next(title_, total); }
    void Progress(std::uint64_t done) override { progress_.Update(done); }
    void Deriving(bool started) override
    {
        const QString deriving = Note(NoteDeriving).arg(Name(FileName(input_)));
        progress_.Say(started ? Text(label_.Text(deriving.toStdString())) : QString());
    }
    void RunOver() override { progress_.Finish(); }

    // The outputs that stand there: a few named, the whole list behind Show
    // Details (a scrolled text), so the box stays the height of its question.
    Existing AskExisting(const std::string& text, const std::vector<std::string>& names) override
    {
        QStringList all;
        for (const std::string& name : names) all << Name(name);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Zanfo"), Text(text), QMessageBox::NoButton);
        box.setObjectName(QStringLiteral("ExistingOutputs"));
        if (names.size() > form::kBatchNamesShown) box.setDetailedText(all.join(QLatin1Char('\n')));
        QPushButton* replace = box.addButton(Note(BatchReplace), QMessageBox::AcceptRole);
        QPushButton* skip = box.addButton(Note(BatchSkip), QMessageBox::RejectRole);
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        replace->setObjectName(QStringLiteral("Replace"));
        skip->setObjectName(QStringLiteral("Skip"));
        box.setDefaultButton(skip);
        box.setEscapeButton(cancel);
        box.exec();
        if (box.clickedButton() == replace) return Existing::Replace;
        return box.clickedButton() == skip ? Existing::Skip : Existing::Cancel;
    }
    bool AskPassword(const std::string& prompt, bool protect, std::optional<jobs::Format>* format,
                     bool* trashOriginals, PasswordText& typed) override
    {
        people_.reset();
        std::optional<QString> text;
        for (;;) {
            bool forPeople = false;
            text = PasswordBox::Ask(nullptr, Text(prompt), protect, format, !protect, protect, trashOriginals,
                                    protect ? &forPeople : nullptr);
            if (!text) return false;
            if (!forPeople) break;
            text->fill(QChar(0));
            // Cancel in the people box goes back to the password.
            people_ = PeopleBox::Ask(nullptr, store_, [this](const form::OpenDialog& dialog) { return RunDialog(dialog); });
            if (people_) return true;
        }
        QByteArray utf8 = text->toUtf8();
        text->fill(QChar(0));
        for (const char c : utf8) typed.Push(c);
        SecureZero(utf8.data(), std::size_t(utf8.size()));
        return true;
    }
    std::optional<std::string> PeoplesKeys() override { return people_; }
    plugin::PluginUi* Plugins() override { return &plugins_; }
    bool AskYesNo(const std::string& question) override { return zanfo::AskYesNo(nullptr, Text(question)); }
    std::optional<std::string> RunDialog(const OpenDialog& dialog) override
    {
        const std::optional<QString> picked = RunFileDialog(nullptr, dialog);
        if (!picked) return std::nullopt;
        return QFile::encodeName(*picked).toStdString();
    }
    void Tell(const std::string& text, const std::string& details) override
    {
        ShowPlainMessageBox(nullptr, Text(text), Text(details));
    }
    // The summary and its question in one box: Yes or No, No by default.
    bool TellAndAsk(const std::string& text, const std::string& details, const std::string& question) override
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Zanfo"), Text(text), QMessageBox::Yes | QMessageBox::No);
        box.setObjectName(QStringLiteral("SummaryAndQuestion"));
        box.setInformativeText(details.empty() ? Text(question) : Text(details + "\n\n" + question));
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

private:
    static QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
    static std::string FileName(const std::string& path)
    {
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    bool protect_;
    LanguageStore& store_;
    std::optional<std::string> people_;
    PluginDialogs plugins_{nullptr};
    ProgressFeedback progress_;
    form::BatchLabel label_;
    QString title_;
    std::string input_;
};

// The window's look for dialogs that have no window to open over: the skin's
// rules for the window's own dialogs, given to every dialog of the run, so
// that a dark desktop theme changes nothing here either.
void LookAsTheWindowDoes()
{
    QFile skin(QStringLiteral(":/skin.qss"));
    if (!skin.open(QIODevice::ReadOnly)) return;
    QString sheet = QString::fromUtf8(skin.readAll());
    sheet.replace(QStringLiteral("#FP[skinned=\"true\"] QDialog"), QStringLiteral("QDialog"));
    qApp->setStyleSheet(sheet);
}

}  // namespace

int RunBatchFlow(jobs::Direction direction, const std::vector<std::string>& paths, LanguageStore& store)
{
    LookAsTheWindowDoes();
    // The language chosen in the window; before any choice, the desktop's.
    StoredLanguage language;
    RestoreLanguageOr(store, language, EnvironmentLanguage());
    Host host(direction == jobs::Direction::Codify, store);
    return form::RunBatchFlow(direction, paths, store, host, CodePage::Windows1252());
}

}  // namespace zanfo
