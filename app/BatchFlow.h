#pragma once
#include <string>
#include <vector>

#include "jobs/Job.h"

namespace zanfo {

class LanguageStore;

// zanfo --protect / --unprotect FILE...: a file manager's selection as one
// run, in dialogs of its own (the main window stays as it is), in the stored
// language: the password box says what will be done ("Protect 12 files in 2
// folders" and the first names) and, to protect, takes the password twice,
// rates it and offers the format; the files that stand at their output names
// already are asked about once, before the password (replace them, the
// earlier ones to the Trash; skip them; or cancel); each file is done beside
// itself with the window's safety rules, under one progress dialog with
// Cancel; a summary names each file that came to nothing, and why.
// Returns 0 when every file was done, 1 otherwise (cancelled, or a file refused
// or failed).
int RunBatchFlow(jobs::Direction direction, const std::vector<std::string>& paths, LanguageStore& store);

}  // namespace zanfo
