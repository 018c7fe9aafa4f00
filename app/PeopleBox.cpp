/*
 * A dialog for editing the stored list of people, seeded from `store_` and re-checked on every
 * edit by Check, which sets the status line, its accessible description and whether OK is enabled.
 * The two buttons ask `runDialog_` for a path, then append lines through Add: lines read from a
 * chosen file, or the line for a key made at a chosen path. OK writes the list back to the store
 * before closing. Ask runs the box modally and hands back the list's text after OK.
 */
#include "PeopleBox.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Dialogs.h"
#include "Texts.h"
#include "form/People.h"
#include "jobs/People.h"

namespace zanfo {

PeopleBox::PeopleBox(QWidget* parent, LanguageStore& store, DialogRunner runDialog)
    : QDialog(parent), store_(store), runDialog_(std::move(runDialog))
{
    setObjectName(QStringLiteral("PeopleBox"));
    setWindowTitle(QStringLiteral("Zanfo"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* prompt = new QLabel(Note(PeoplePrompt), this);
    prompt->setWordWrap(true);
    list_ = new QPlainTextEdit(this);
    list_->setObjectName(QStringLiteral("PeopleList"));
    list_->setTabChangesFocus(true);
    list_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Only the prompt's text before its first '(' is used as the name, trimmed of spaces.
    list_->setAccessibleName(Note(PeoplePrompt).section(QLatin1Char('('), 0, 0).trimmed());
    // This is filled before textChanged is connected, so Check does not run for it here; the call
    // at the end of the constructor covers it.
    list_->setPlainText(QString::fromStdString(form::StoredPeople(store_)));
    // Keys are 62 characters: the list is wide enough for one and a name.
    list_->setMinimumSize(list_->fontMetrics().horizontalAdvance(QString(80, QLatin1Char('m'))) * 3 / 4,
                          list_->fontMetrics().lineSpacing() * 7);
    prompt->setBuddy(list_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("PeopleStatus"));
    status_->setWordWrap(true);

    auto* readFile = new QPushButton(Note(PeopleReadFile), this);
    readFile->setObjectName(QStringLiteral("ReadPeopleFile"));
    // With auto-default off, focusing this button does not make it the default, so Enter still
    // means OK.
    readFile->setAutoDefault(false);
    auto* makeKey = new QPushButton(Note(PeopleMakeKey), this);
    makeKey->setObjectName(QStringLiteral("MakeOwnKey"));
    makeKey->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    // Only OK stores the list; Cancel, Escape and closing leave the store as it was.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        form::StorePeople(store_, list_->toPlainText().toStdString());
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(readFile, &QPushButton::clicked, this, &PeopleBox::ReadFile);
    connect(makeKey, &QPushButton::clicked, this, &PeopleBox::MakeKey);
    connect(list_, &QPlainTextEdit::textChanged, this, &PeopleBox::Check);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(list_, 1);
    layout->addWidget(status_);
    auto* row = new QHBoxLayout;
    row->addWidget(readFile);
    row->addWidget(makeKey);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(buttons);
    setTabOrder(list_, readFile);
    setTabOrder(readFile, makeKey);
    setTabOrder(makeKey, ok_);
    setTabOrder(ok_, buttons->button(QDialogButtonBox::Cancel));
    // Sets the status and OK's state for the seeded list before any edit.
    Check();
    list_->moveCursor(QTextCursor::End);
    list_->setFocus();
}

// The list as it stands: what the line under it says, and whether OK takes it.
void PeopleBox::Check()
{
    bool usable = false;
    const QString said = QString::fromStdString(form::PeopleStatus(jobs::ReadPeople(list_->toPlainText().toStdString()), usable));
    status_->setText(said);
    list_->setAccessibleDescription(said);
    ok_->setEnabled(usable);
}

// Lines added at the list's end, on lines of their own.
void PeopleBox::Add(const std::string& lines)
{
    QString text = list_->toPlainText();
    // A newline is added only when needed: "anna key" plus "bo key\n" gives "anna key\nbo key\n",
    // with no empty line between them.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    text += QString::fromStdString(lines);
    // Replacing the text emits textChanged, so Check runs again for the added lines.
    list_->setPlainText(text);
    list_->moveCursor(QTextCursor::End);
}

void PeopleBox::ReadFile()
{
    // With no runner, the button does nothing.
    if (!runDialog_) return;
    form::OpenDialog dialog{Note(PeopleChooseFile).toStdString(), "*.*|*.*", "*.*", QDir::homePath().toStdString() + "/", ""};
    const std::optional<std::string> path = runDialog_(dialog);
    // A cancelled or blank pick leaves the list as it was.
    if (!path || form::IsBlankPick(*path)) return;
    const form::PeopleFile file = form::ReadPeopleFile(*path);
    // A file with a problem adds nothing; only its message is shown.
    if (!file.problem.empty()) {
        ShowPlainMessageBox(this, QString::fromStdString(file.problem));
        return;
    }
    Add(file.lines);
}

void PeopleBox::MakeKey()
{
    if (!runDialog_) return;
    form::OpenDialog dialog{Note(NewKeyChoose).toStdString(), "*.txt|*.txt", "*.txt", QDir::homePath().toStdString() + "/",
                            "zanfo-key.txt"};
    const std::optional<std::string> path = runDialog_(dialog);
    if (!path || form::IsBlankPick(*path)) return;
    const form::OwnKey key = form::MakeOwnKey(*path);
    // An empty line means no key was made, and nothing is added or stored; the message shows in
    // both cases.
    if (!key.line.empty()) {
        Add(key.line + "\n");
        // The new public key goes to the clipboard, ready to give to others.
        QGuiApplication::clipboard()->setText(QString::fromStdString(key.publicKey));
        form::StoreKeyFile(store_, *path);  // offered when a file for it is opened
    }
    ShowPlainMessageBox(this, QString::fromStdString(key.message));
}

std::optional<std::string> PeopleBox::Ask(QWidget* parent, LanguageStore& store, DialogRunner runDialog)
{
    PeopleBox box(parent, store, std::move(runDialog));
    if (box.exec() != QDialog::Accepted) return std::nullopt;
    // The box still exists after exec, so its list's text can be read here.
    return box.list_->toPlainText().toStdString();
}

}  // namespace zanfo
