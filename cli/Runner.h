#pragma once
// zanfo-cli's work once the arguments are read: the files they name, what can
// be told before the password, the password, and the run on each file.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "crypto/BlockCipher.h"
#include "crypto/Blowfish.h"
#include "crypto/Secret.h"
#include "Keys.h"
#include "Password.h"
#include "files/SafeOutput.h"
#include "format/age/Keys.h"
#include "jobs/Job.h"

namespace zanfo::cli {

// Exit statuses.
inline constexpr int kDone = 0, kRefused = 1, kFailed = 2, kInterrupted = 130;
// The name that stands for standard input or output.
using jobs::kStream;

enum class Command { Codify, Decodify, Check, Strength, NewKey, PublicKey };
enum class Source { Terminal, Stdin, File, Fd };

// What the arguments ask for.
struct Options {
    Command command = Command::Codify;
    std::vector<std::string> inputs;
    std::optional<std::string> output;
    Source source = Source::Terminal;
    std::string passwordFile;
    int passwordFd = -1;
    bool progress = false;
    bool force = false;
    bool quiet = false;
    bool verbose = false;  // a damaged file's reason in the format's own terms
    bool recursive = false;
    bool emptyPassword = false;  // codify may take an empty password from a file or descriptor
    int codePage = 0;            // none named: the system's
    LineEncoding encoding = LineEncoding::AsItReads;  // of a password line without a byte order mark
    jobs::Format format = jobs::Format::Classic;  // what codify writes
    unsigned threads = 0;  // 0 until parsed: one per processor
    // People's keys instead of a password (the modern format): the public
    // keys codify protects for (--to, --to-file), the key files of the
    // secret keys decodify and check open with (--key).
    std::vector<std::string> to, toFiles, keyFiles;
    bool UsesKeys() const { return !to.empty() || !toFiles.empty() || !keyFiles.empty(); }
};

// One file to work on, and where its result goes ("-": standard output).
struct Job {
    std::string input, output;
    // What Examine and Accept found, which is what the user agreed to.
    jobs::Checked checked;
    bool regularInput = false;  // a regular file, which nothing else keeps waiting
    std::optional<Found> found;  // found below a folder given (-r), and opened as it was found
};

// What one job did: its exit status and what it has to say.
struct Report {
    int status = kDone;
    std::string err, out;  // for standard error and standard output

    void Say(const std::string& text) { err += "zanfo-cli: " + text + "\n"; }
    Report& Fail(const std::string& text) { return Ending(kFailed, text); }
    Report& Refuse(const std::string& text) { return Ending(kRefused, text); }

private:
    Report& Ending(int how, const std::string& text)
    {
        Say(text);
        status = how;
        return *this;
    }
};

// A line of zanfo-cli's own on standard error.
void Say(const std::string& text);
// The text of an errno value.
std::string ErrorText(int error);

class Runner {
public:
    explicit Runner(const Options& options) : options_(options) {}

    // The work the arguments describe; a name that cannot be worked on is
    // reported and counted as failed.
    std::vector<Job> Plan();

    // What can be told before the password is asked, in two steps. Examine
    // looks at the files: a missing input, an output that must not be
    // written; it asks nothing, and several threads may examine at once.
    // Accept, on the calling thread and in the jobs' order, asks before an
    // existing output is replaced (when the run has `several` jobs, "all"
    // and "stop" too) and tells what stops a job; true when it may run.
    void Examine(Job& job) const;
    bool Accept(Job& job, bool several);
    // The answers that hold for the rest of the run: ask each time, yes to
    // all, or stop (the job asked about and every later one are left alone).
    enum class Consent { Ask, All, Stopped };
    bool Stopped() const { return consent_ == Consent::Stopped; }

    // True unless a job taken earlier already writes `job`'s output (two
    // names for one file, a.xxx and a.XXX decodified, say): the later one is
    // refused. Takes the output for `job` when it is free.
    bool OwnOutput(const Job& job);

    // One password for every job, read before any of them starts; its key is
    // made once, for them all.
    bool ReadPassword();
    // Or people's keys for every job (Options::UsesKeys), read before any of
    // them starts; a key file's passphrase is asked as the password is.
    bool ReadKeys();
    // A key file's passphrase, from where the password would come.
    bool AskPassphrase(const std::string& file, PasswordText& passphrase);

    // Works on one job with `cipher`, spreading it over `threads`; reports what
    // happened. Calls nothing but `progress` while it runs, so that several jobs
    // may run at once; what they say is printed afterwards, in input order.
    // `deriving` hears of the modern format's key derivation, from the thread
    // that runs the job.
    Report Process(const Job& job, TDCP_blockcipher& cipher, unsigned threads,
                   const std::function<void(std::uint64_t)>& progress,
                   const std::function<void(bool)>& deriving = {}) const;

    // Prints what a job said and counts its status.
    void Print(const Report& report);

    // The summary of several jobs, and the worst status.
    int Finish(std::size_t jobs);

    // Counts `status` toward the worst one, which Finish returns.
    void Record(int status);

    // How the jobs share the threads: one after the other, each spread over
    // all of them, or several at once, each on a thread of its own.
    enum class Threading { Files, Jobs };
    void SetThreading(Threading threading) { threading_ = threading; }
    // The memory the run's key derivations may hold at once (DerivationBudget).
    void SetDerivationMemory(std::uint64_t bytes) { derivationMemory_ = bytes; }

private:
    jobs::JobSpec JobOf(const Job& job) const;

    std::string Kept(const Job& job, bool outputExisted) const;

    int Fail(const std::string& text);

    const Options& options_;
    TypedPassword password_;
    std::vector<age::Recipient> recipients_;
    std::vector<age::Identity> identities_;
    // The keys plugins hold, and the plugins that hold them, asked through the terminal.
    PluginKeys pluginKeys_;
    TerminalPluginUi pluginUi_;
    std::vector<std::unique_ptr<age::KeyProgram>> pluginsOwned_;
    std::vector<age::KeyProgram*> plugins_;
    TDCP_blowfish keyed_, keyedOther_;
    std::optional<RunKey> key_, otherKey_;  // the other: of the line's other reading
    Threading threading_ = Threading::Files;
    std::uint64_t derivationMemory_ = 0;
    // New files' flushes, made once as the run ends (Finish).
    mutable LaterFlush flushLater_;
    int done_ = 0, skipped_ = 0, refused_ = 0, failed_ = 0, worst_ = kDone;
    Consent consent_ = Consent::Ask;
    std::optional<std::string> stopAt_;
    std::map<OutputKey, std::string> outputs_;  // the outputs taken, and whose input each is  // the output whose question was answered "stop"
};

}  // namespace zanfo::cli
