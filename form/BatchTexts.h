#pragma once
// What a run over many files says, in the current language, for both
// windows: what it will do, why a file came to nothing, what came of it.
// Texts are UTF-8; file names the file system's bytes, quoted where needed.
#include <string>

#include "jobs/Batch.h"

namespace zanfo::form {

// "Protect 12 files in 2 folders", and the first three names under it.
std::string BatchPrompt(const jobs::BatchPlan& plan);
// One line for each file that came to nothing: "NAME: why".
std::string BatchFailures(const std::vector<jobs::BatchFailure>& failures);
// "Files protected: 11 of 12.", and what was skipped or not started.
std::string BatchSummary(const jobs::BatchPlan& plan, const jobs::BatchResult& result);

}  // namespace zanfo::form
