#pragma once
// What a run over many files says, in the current language, for both
// windows: what it will do, why a file came to nothing, what came of it.
// Texts are UTF-8; file names the file system's bytes, quoted where needed.
#include <chrono>
#include <string>

#include "jobs/Batch.h"

namespace zanfo::form {

// "Protect 12 files in 2 folders", the first three names under it, and the
// password line's prompt under them.
std::string BatchPrompt(const jobs::BatchPlan& plan);
// One line for each file that came to nothing: "NAME: why".
std::string BatchFailures(const std::vector<jobs::BatchFailure>& failures);
// The question about the outputs that stand there: a few of their names
// (kBatchNamesShown), and how many more (the whole list is the window's to
// show on request).
constexpr std::size_t kBatchNamesShown = 5;
std::string BatchExistingText(const std::vector<std::string>& names);
// Why a run of files that were all kept as they were asks nothing: how many
// were skipped, and the names given that were no work.
std::string BatchAllSkipped(const jobs::BatchPlan& plan);
// "300 files in the modern format: about 5 minutes for their keys alone..."
std::string BatchKeysTimeText(std::size_t modernFiles, double seconds);
// The label of a run over many files: what it does for now (codifying a
// file, deriving its key) with the count, "(12 of 300)", and once the files
// done tell it, the time left, "(12 of 300, about 3 minutes left)".
class BatchLabel {
public:
    // File `number` (from 1) of `count` starts now.
    void FileStarted(std::size_t number, std::size_t count,
                     std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
    std::string Text(const std::string& doing) const;

private:
    std::chrono::steady_clock::time_point start_;
    std::size_t number_ = 0, count_ = 0;
    double secondsLeft_ = 0;  // 0: not told yet
};

// "Try another password for the files this one did not open (3)?"
std::string BatchTryAnotherText(std::size_t files);
// "Files protected: 11 of 12.", and what was skipped or not started.
std::string BatchSummary(const jobs::BatchPlan& plan, const jobs::BatchResult& result);

}  // namespace zanfo::form
