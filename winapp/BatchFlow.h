#pragma once
#include <optional>
#include <string>
#include <vector>

#include "jobs/Job.h"

namespace zanfo {
class LanguageStore;
}

namespace zanfo::win {

// zanfo.exe --protect / --unprotect FILE...: a selection in Explorer as one
// run, in dialogs of its own, as on Linux (see the Linux window's BatchFlow):
// the question about the outputs that stand there, the password (twice, rated,
// with the format, to protect), one progress window, a summary naming each
// file that came to nothing. Returns 0 when every file was done, 1 otherwise.
int RunBatchFlow(jobs::Direction direction, const std::vector<std::string>& paths, LanguageStore& store);

// Explorer starts zanfo.exe once for each file selected. The first to start
// gathers: for as long as others keep coming (a moment after the last) it
// takes their files; then it returns them all with its own. The others hand
// theirs over and get nothing back (they end). A run that cannot reach the
// one gathering (it was just done gathering) gathers for itself.
std::optional<std::vector<std::string>> GatherSelection(jobs::Direction direction, std::vector<std::string> paths);

}  // namespace zanfo::win
