#pragma once
// Many files at once, as a file manager hands them over ("Protect with Zanfo"
// on a selection): each output beside its input, one question about outputs
// that stand there already, one password, one run that goes on past a file
// that fails. The front end asks and shows; this decides.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Job.h"

namespace zanfo::jobs {

// One file of a batch.
struct BatchFile {
    std::string input, output;
    Checked checked;      // by CheckBatch
    bool skip = false;    // its output stands there, and the user keeps it
    std::optional<Found> found;  // found below a folder given, and opened as it was found
};

// Why a name given, or a file of a batch, came to nothing.
struct BatchFailure {
    enum class Why {
        NotAFile,         // neither a regular file nor a folder (or missing): error
        NotProtected,     // Unprotect: its name is no protected file's
        FolderUnreadable, // a folder, or part of it, could not be read: error
        SameFile,         // its output is its input
        SharedOutput,     // another file of the batch writes the same output
        CannotRead,       // error
        CannotWrite,      // error, or refusal
        WrongPassword,
        ForKeys,          // a file for people's keys: no password opens it
        NoKeyOpens,       // a file for people's keys, and none of the user's keys opens it
        Damaged,          // damage: what is wrong with it
        NotCarried,       // a classic file, and a password its format cannot hold
        Failed,           // error during the run: message
        PluginFailed,     // a hardware key's plugin failed: why (detail), its program and its words
        // Protected, but its original stays where it was (it was to go to the Trash):
        KeptCopyDiffers,  // the protected copy did not give it back
        KeptChanged,      // it changed since it was protected, or another file took its name
        KeptNoTrash,      // the Trash cannot take it: error
        KeptUnread,       // the copy or the original could not be read again: error
    } why;
    std::string path;
    int error = 0;
    std::string detail;   // the refusal, the damage, or the error's message, in English
    std::string plugin, pluginSaid;
};

// What a selection comes to.
struct BatchPlan {
    Direction direction = Direction::Codify;
    Format format = Format::Classic;  // what Protect writes
    std::vector<BatchFile> files;
    std::size_t folders = 0;           // folders given, whose files are among them
    std::vector<BatchFailure> refused; // names given that are no work
    // Protect: each original goes to the Trash (the Recycle Bin) once its
    // protected copy, opened again with the password, gives it back whole.
    bool trashOriginals = false;
};

// Protect (Codify in `format`): each file given (NAME.xxx or NAME.age beside
// it), and each regular file below each folder given but the protected ones
// there. Unprotect (Decodify): each protected file given or below a folder
// given, NAME beside it.
BatchPlan PlanBatch(const std::vector<std::string>& paths, Direction direction, Format format);

// The checks before the password, file by file (a file that cannot be worked
// on moves to `refused`); returns the outputs that stand there already.
std::vector<std::string> CheckBatch(BatchPlan& plan, JobHost& host);

// What became of a batch.
struct BatchResult {
    std::size_t done = 0, skipped = 0, notStarted = 0;
    std::size_t trashed = 0;  // originals moved to the Trash (trashOriginals)
    bool cancelled = false;  // stopped by the user: the file in progress left nothing
    std::vector<BatchFailure> failures;  // the plan's refusals first
};

// What the host hears of each file as it starts.
class BatchHost : public JobHost {
public:
    virtual void FileStarted(std::size_t /*number*/, std::size_t /*count*/, const std::string& /*input*/) {}
};

// Runs each file of the plan not skipped with the password: a file's failure
// does not stop the others; Cancel (Interrupted) stops the batch, the files
// done staying done.
BatchResult RunBatch(const BatchPlan& plan, const RunPassword& password, TDCP_blockcipher& cipher, BatchHost& host);

}  // namespace zanfo::jobs
