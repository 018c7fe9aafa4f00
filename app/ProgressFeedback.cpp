#include "ProgressFeedback.h"

#include <QCoreApplication>
#include <QProgressBar>

#include <QProgressDialog>

#include "base/IoError.h"

namespace zanfo {

namespace {
constexpr qint64 kRedrawMs = 33;  // about 30 redraws a second
constexpr int kSteps = 1000;
}  // namespace

ProgressFeedback::ProgressFeedback(QWidget* parent, int delayMs) : parent_(parent), delayMs_(delayMs) {}

ProgressFeedback::~ProgressFeedback() = default;

void ProgressFeedback::Start(const QString& title, std::uint64_t total)
{
    title_ = runTitle_ = title;
    total_ = total;
    nextLook_ = 0;
    clock_.start();
}

void ProgressFeedback::Update(std::uint64_t done)
{
    // One clock read per buffer through; everything else waits for the next look.
    const qint64 now = clock_.elapsed();
    if (now < nextLook_) return;
    nextLook_ = now + kRedrawMs;
    if (!dialog_) {
        if (now < delayMs_) return;
        dialog_ = std::make_unique<QProgressDialog>(title_, QProgressDialog::tr("Cancel"), 0,
                                                    total_ ? kSteps : 0, parent_);
        dialog_->setObjectName(QStringLiteral("ProgressDialog"));
        dialog_->setWindowTitle(QStringLiteral("Zanfo"));
        Name(title_);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoClose(false);
        dialog_->setAutoReset(false);
        dialog_->setMinimumWidth(360);
        dialog_->show();
    }
    // A modal dialog handles pending events inside setValue: it repaints, and a
    // click on Cancel is seen here. But only when the value moves: while the
    // bar stands still (a key being derived) the events are handled here.
    const int value = total_ ? int(done * kSteps / total_) : 0;
    if (value != dialog_->value())
        dialog_->setValue(value);
    else
        QCoreApplication::processEvents();
    if (dialog_->wasCanceled()) throw Cancelled();
}

void ProgressFeedback::Say(const QString& text)
{
    title_ = text.isEmpty() ? runTitle_ : text;
    if (!dialog_) return;
    dialog_->setLabelText(title_);
    Name(title_);
}

void ProgressFeedback::Next(const QString& title, std::uint64_t total)
{
    if (!clock_.isValid()) return Start(title, total);
    title_ = runTitle_ = title;
    total_ = total;
    nextLook_ = 0;
    if (!dialog_) return;
    dialog_->setMaximum(total ? kSteps : 0);
    dialog_->setLabelText(title);
    Name(title);
}

void ProgressFeedback::Name(const QString& text)
{
    // The dialog and its bar both: a screen reader that lands on the bar says what it measures.
    dialog_->setAccessibleName(text);
    if (auto* bar = dialog_->findChild<QProgressBar*>()) bar->setAccessibleName(text);
}

void ProgressFeedback::Finish()
{
    dialog_.reset();
    clock_.invalidate();
}

}  // namespace zanfo
