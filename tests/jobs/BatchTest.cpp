#include "jobs/Batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>

#include "base/IoError.h"
#include "crypto/Blowfish.h"
#include "format/RunKey.h"
#include "support/Protect.h"
#include "support/TempDir.h"

using namespace zanfo;
using namespace zanfo::jobs;

namespace {

// A front end that says nothing and, when told to, cancels as a file starts.
class Host final : public BatchHost {
public:
    std::optional<std::size_t> cancelAt;  // the number of the file to cancel in
    std::vector<std::string> started;
    // Called as each pass over an input starts (its run, then its check), with the input.
    std::function<void(const std::string&)> runStarted;
    void RunStarted(const std::string& input, std::uint64_t) override
    {
        if (runStarted) runStarted(input);
    }
    void FileStarted(std::size_t number, std::size_t, const std::string& input) override
    {
        started.push_back(input);
        current_ = number;
    }
    void Progress(std::uint64_t) override
    {
        if (cancelAt == current_) throw Cancelled();
    }

private:
    std::size_t current_ = 0;
};

BatchResult Protected(BatchPlan& plan, const std::string& password, Host& host)
{
    TDCP_blowfish cipher;
    const RunKey key(cipher, password);
    return RunBatch(plan, {&key, password}, cipher, host);
}

std::vector<std::string> Inputs(const BatchPlan& plan)
{
    std::vector<std::string> inputs;
    for (const BatchFile& f : plan.files) inputs.push_back(f.input);
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

// What a selection comes to: the files given, and the regular files below the
// folders given, each output beside its input; what is protected below a
// folder stays as it is when protecting, and is all that is taken when
// restoring; a name that is no work is said, with why.
TEST(Batch, ASelectionBecomesFilesBesideThemselves)
{
    TempDir dir;
    WriteFile(dir / "a.txt", "a");
    WriteFile(dir / "given.xxx", "g");
    std::filesystem::create_directories(dir / "photos/2024");
    WriteFile(dir / "photos/one.jpg", "1");
    WriteFile(dir / "photos/2024/two.jpg", "2");
    WriteFile(dir / "photos/2024/two.jpg.xxx", "p");
    WriteFile(dir / "photos/three.AGE", "p");
    ::mkfifo((dir / "fifo").c_str(), 0600);

    BatchPlan protect = PlanBatch({dir / "a.txt", dir / "photos", dir / "given.xxx", dir / "missing", dir / "fifo"},
                                  Direction::Codify, Format::Age);
    EXPECT_EQ(Inputs(protect),
              (std::vector<std::string>{dir / "a.txt", dir / "given.xxx", dir / "photos/2024/two.jpg", dir / "photos/one.jpg"}));
    for (const BatchFile& f : protect.files) EXPECT_EQ(f.output, f.input + ".age");
    EXPECT_EQ(protect.folders, 1u);
    ASSERT_EQ(protect.refused.size(), 2u);
    EXPECT_EQ(protect.refused[0].path, dir / "missing");
    EXPECT_EQ(protect.refused[0].why, BatchFailure::Why::NotAFile);
    EXPECT_EQ(protect.refused[1].path, dir / "fifo");

    BatchPlan restore = PlanBatch({dir / "photos", dir / "a.txt"}, Direction::Decodify, Format::Classic);
    EXPECT_EQ(Inputs(restore), (std::vector<std::string>{dir / "photos/2024/two.jpg.xxx", dir / "photos/three.AGE"}));
    for (const BatchFile& f : restore.files) EXPECT_EQ(f.output + f.input.substr(f.input.size() - 4), f.input);
    ASSERT_EQ(restore.refused.size(), 1u);
    EXPECT_EQ(restore.refused[0].why, BatchFailure::Why::NotProtected);
}

// One password for all; a file that cannot be read is named and the others
// are done, byte for byte what the codec writes; an output that stands there
// already is kept when the user skips it; two files that would write one
// output are refused but the first.
TEST(Batch, OneFailureDoesNotStopTheOthers)
{
    TempDir dir;
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt"}) WriteFile(dir / name, std::string("plain ") + name);
    WriteFile(dir / "4.txt.xxx", "the earlier file");
    BatchPlan plan = PlanBatch({dir / "1.txt", dir / "2.txt", dir / "3.txt", dir / "4.txt", dir / "1.txt"},
                               Direction::Codify, Format::Classic);
    std::filesystem::remove(dir / "2.txt");  // gone between the choice and the checks
    Host host;
    EXPECT_EQ(CheckBatch(plan, host), std::vector<std::string>{dir / "4.txt.xxx"});
    for (BatchFile& f : plan.files) f.skip = f.checked.outputExists;  // "skip those"
    const BatchResult result = Protected(plan, "secreto", host);

    EXPECT_EQ(result.done, 2u);
    EXPECT_EQ(result.skipped, 1u);
    EXPECT_FALSE(result.cancelled);
    for (const char* name : {"1.txt", "3.txt"})
        EXPECT_EQ(ReadFile(dir / name + ".xxx"), Protect("secreto", std::string("plain ") + name)) << name;
    EXPECT_EQ(ReadFile(dir / "4.txt.xxx"), "the earlier file");
    EXPECT_FALSE(std::filesystem::exists(dir / "2.txt.xxx"));
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0].why, BatchFailure::Why::CannotRead);
    EXPECT_EQ(result.failures[0].path, dir / "2.txt");
    EXPECT_EQ(result.failures[0].error, ENOENT);
    EXPECT_EQ(result.failures[1].why, BatchFailure::Why::SharedOutput);
    EXPECT_EQ(result.failures[1].path, dir / "1.txt");
}

// Restoring with one password: the files protected under another are named,
// the others restored. Cancel stops the batch: the file in progress leaves
// nothing, the ones done stay, the rest are not started.
TEST(Batch, AWrongPasswordForSomeAndCancelMidRun)
{
    TempDir dir;
    WriteFile(dir / "a.xxx", Protect("one", "alpha"));
    WriteFile(dir / "b.xxx", Protect("two", "beta"));
    WriteFile(dir / "c.xxx", Protect("one", "gamma"));
    BatchPlan plan = PlanBatch({dir / "a.xxx", dir / "b.xxx", dir / "c.xxx"}, Direction::Decodify, Format::Classic);
    Host host;
    EXPECT_TRUE(CheckBatch(plan, host).empty());
    BatchResult result = Protected(plan, "one", host);
    EXPECT_EQ(result.done, 2u);
    EXPECT_EQ(ReadFile(dir / "a"), "alpha");
    EXPECT_EQ(ReadFile(dir / "c"), "gamma");
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].why, BatchFailure::Why::WrongPassword);
    EXPECT_EQ(result.failures[0].path, dir / "b.xxx");
    EXPECT_FALSE(std::filesystem::exists(dir / "b"));

    for (const char* name : {"p", "q", "r"}) WriteFile(dir / name, std::string(300'000, name[0]));
    BatchPlan protect = PlanBatch({dir / "p", dir / "q", dir / "r"}, Direction::Codify, Format::Classic);
    Host cancelling;
    cancelling.cancelAt = 2;
    CheckBatch(protect, cancelling);
    result = Protected(protect, "one", cancelling);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.done, 1u);
    EXPECT_EQ(result.notStarted, 1u);
    EXPECT_EQ(cancelling.started, (std::vector<std::string>{dir / "p", dir / "q"}));
    EXPECT_TRUE(std::filesystem::exists(dir / "p.xxx"));
    EXPECT_FALSE(std::filesystem::exists(dir / "q.xxx")) << "nothing partial";
    EXPECT_FALSE(std::filesystem::exists(dir / "r.xxx"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
    EXPECT_EQ(entries, 9u) << "a b c, a and c restored, p q r and p's protected copy: nothing left behind";
}

// A file found below a folder is worked on only while it is the file the
// walk found: one swapped since for a link (to someone's private key, say),
// for another file, or reached through a folder swapped for a link, is
// refused as "not a file", and nothing of what it now leads to is written.
TEST(Batch, AFileSwappedAfterTheWalkIsRefused)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::function<void(const std::string& shared, const std::string& secret)> swap;
    } cases[] = {
        {"the file, for a link to a secret",
         [](const std::string& shared, const std::string& secret) {
             fs::remove(shared + "/sub/notes");
             fs::create_symlink(secret, shared + "/sub/notes");
         }},
        {"the file, for another file",
         [](const std::string& shared, const std::string&) {
             WriteFile(shared + "/sub/other", "another file");
             fs::rename(shared + "/sub/other", shared + "/sub/notes");
         }},
        {"its folder, for a link to a folder with a file of that name",
         [](const std::string& shared, const std::string& secret) {
             fs::rename(shared + "/sub", shared + "/gone");
             fs::create_symlink(fs::path(secret).parent_path(), shared + "/sub");
         }},
    };
    for (bool beforeTheChecks : {true, false}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + (beforeTheChecks ? ", before the checks" : ", after them");
            TempDir dir;
            fs::create_directories(dir / "shared/sub");
            fs::create_directories(dir / "private");
            WriteFile(dir / "shared/sub/notes", "shared notes");
            WriteFile(dir / "shared/kept", "kept");
            WriteFile(dir / "private/notes", "the victim's key");
            BatchPlan plan = PlanBatch({dir / "shared"}, Direction::Codify, Format::Classic);
            ASSERT_EQ(plan.files.size(), 2u) << what;
            Host host;
            if (beforeTheChecks) c.swap(dir / "shared", dir / "private/notes");
            CheckBatch(plan, host);
            if (!beforeTheChecks) c.swap(dir / "shared", dir / "private/notes");
            const BatchResult result = Protected(plan, "pw", host);

            EXPECT_EQ(result.done, 1u) << what;
            EXPECT_EQ(ReadFile(dir / "shared/kept.xxx"), Protect("pw", "kept")) << what;
            for (const char* output : {"shared/sub/notes.xxx", "private/notes.xxx"})
                EXPECT_FALSE(fs::exists(dir / output)) << what << ": " << output;
            ASSERT_EQ(result.failures.size(), 1u) << what;
            EXPECT_EQ(result.failures[0].why, BatchFailure::Why::NotAFile) << what;
            EXPECT_EQ(result.failures[0].path, dir / "shared/sub/notes") << what;
        }
    }
}

#ifndef _WIN32
// Protect's originals go to the Trash only once each protected copy, opened
// again with the password, gives them back to the last byte, and only while
// each is still the file compared; any other stays where it was, with why.
TEST(Batch, AnOriginalGoesToTheTrashOnlyOnceItsCopyGivesItBack)
{
    TempDir dir;
    WriteFile(dir / "fine.txt", "fine");
    WriteFile(dir / "empty.txt", "");
    WriteFile(dir / "spoilt.txt", "spoilt");  // its copy is another file's by the time it is checked
    WriteFile(dir / "swapped.txt", "swapped");  // a file of the same bytes takes its name during its check
    WriteFile(dir / "twin", "swapped");
    BatchPlan plan = PlanBatch({dir / "fine.txt", dir / "empty.txt", dir / "spoilt.txt", dir / "swapped.txt"},
                               Direction::Codify, Format::Classic);
    plan.trashOriginals = true;
    Host host;
    ASSERT_TRUE(CheckBatch(plan, host).empty());
    std::map<std::string, int> passes;
    host.runStarted = [&](const std::string& input) {
        if (++passes[input] != 2) return;  // the check, the copy and the original open
        if (input == dir / "spoilt.txt") WriteFile(dir / "spoilt.txt.xxx", Protect("secreto", "not spoilt"));
        if (input == dir / "swapped.txt") std::filesystem::rename(dir / "twin", dir / "swapped.txt");
    };
    const BatchResult result = Protected(plan, "secreto", host);

    EXPECT_EQ(result.done, 4u);
    EXPECT_EQ(result.trashed, 2u);
    const std::filesystem::path trash = std::filesystem::path(std::getenv("XDG_DATA_HOME")) / "Trash/files";
    EXPECT_EQ(ReadFile(trash / "fine.txt"), "fine");
    EXPECT_EQ(ReadFile(trash / "empty.txt"), "");
    EXPECT_EQ(ReadFile(dir / "fine.txt.xxx"), Protect("secreto", "fine"));
    EXPECT_FALSE(std::filesystem::exists(dir / "fine.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.txt"));
    EXPECT_EQ(ReadFile(dir / "spoilt.txt"), "spoilt");
    EXPECT_EQ(ReadFile(dir / "swapped.txt"), "swapped");
    EXPECT_FALSE(std::filesystem::exists(trash / "spoilt.txt"));
    EXPECT_FALSE(std::filesystem::exists(trash / "swapped.txt"));
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0].why, BatchFailure::Why::KeptCopyDiffers);
    EXPECT_EQ(result.failures[0].path, dir / "spoilt.txt");
    EXPECT_EQ(result.failures[1].why, BatchFailure::Why::KeptChanged);
    EXPECT_EQ(result.failures[1].path, dir / "swapped.txt");
}
#endif

