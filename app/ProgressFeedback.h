#pragma once
#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <memory>

class QProgressDialog;
class QWidget;

namespace zanfo {

// A modal progress dialog for long runs. It appears only once a run has gone on
// for `delayMs`, and is redrawn at most 30 times a second, so a short run shows
// nothing and a long one pays next to nothing for it.
class ProgressFeedback {
public:
    explicit ProgressFeedback(QWidget* parent, int delayMs = 500);
    ~ProgressFeedback();

    // A run over `total` bytes begins (total 0: size unknown); `title` says
    // what runs ("Codifying report.pdf") in the dialog and to screen readers.
    void Start(const QString& title, std::uint64_t total);
    // `done` bytes are through. Raises Cancelled once the user has pressed Cancel.
    void Update(std::uint64_t done);
    // What the run does for now (the modern format's key derivation), in the
    // dialog and to screen readers; an empty text says the run's title again.
    void Say(const QString& text);
    // The next run of a series (a file manager's selection) under the same
    // dialog: its title and size, the bar from the start, the half second
    // counted from the series' first run.
    void Next(const QString& title, std::uint64_t total);
    // The run has ended: the dialog goes.
    void Finish();

    void SetDelay(int delayMs) { delayMs_ = delayMs; }

private:
    void Name(const QString& text);

    QWidget* parent_;
    int delayMs_;
    QString title_, runTitle_;
    std::uint64_t total_ = 0;
    QElapsedTimer clock_;
    qint64 nextLook_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace zanfo
