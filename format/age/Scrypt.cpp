#include "Scrypt.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "Broken.h"
#include "Primitives.h"
#include "base/IoError.h"
#include "format/Cancel.h"

namespace zanfo::age {
namespace {

constexpr std::string_view kScryptLabel = "age-encryption.org/v1/scrypt";
constexpr std::size_t kSalt = 16, kFileKey = 16, kTag = 16;

// The memory scrypt takes: 128 * r * N bytes (r = 8).
std::uint64_t MemoryOf(int workFactor) { return std::uint64_t(1024) << workFactor; }

// The derivations of the whole process, and the memory they hold: one runs
// whenever none does; another joins only while all of them fit the budget the
// run allows (two at once where the memory is free, so that a run of many
// files on two processors takes half the time). Never destroyed: a
// derivation left behind by a cancelled run may still be leaving it as the
// process ends.
class Gate {
public:
    static Gate& Process()
    {
        static Gate* const gate = new Gate;
        return *gate;
    }
    void Enter(std::uint64_t need, std::uint64_t budget)
    {
        std::unique_lock lock(mutex_);
        free_.wait(lock, [&] { return running_ == 0 || held_ + need <= budget; });
        held_ += need;
        ++running_;
    }
    void Leave(std::uint64_t need)
    {
        {
            const std::lock_guard lock(mutex_);
            held_ -= need;
            --running_;
        }
        free_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable free_;
    std::uint64_t held_ = 0;
    unsigned running_ = 0;
};

// One derivation, shared by the run that asked for it and the thread that
// does it: if the run stops waiting (Cancel), the thread finishes alone, and
// the secrets go (wiped) with whichever of the two lets go last.
struct Derivation {
    SecretBytes passphrase, salt, key{32};
    int workFactor = 0;
    std::uint64_t budget = 0;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false, derived = false;
    std::atomic<bool> abandoned{false};

    void Run()
    {
        Gate& gate = Gate::Process();
        const std::uint64_t need = MemoryOf(workFactor);
        gate.Enter(need, budget);
        if (!abandoned && !cancelRequested.load(std::memory_order_relaxed)) {
            const std::string_view text(reinterpret_cast<const char*>(passphrase.data()), passphrase.size());
            derived = Scrypt(text, salt.data(), salt.size(), workFactor, key.data());
        }
        gate.Leave(need);
        const std::lock_guard lock(mutex);
        done = true;
        ended.notify_all();
    }
};

// The threads of derivations a cancelled run stopped waiting for, never
// waited for. On Windows each is kept, and joined at a later derivation's
// start once it has let its derivation go (its last step before it returns):
// a thread that ends detached makes the next thread start of mingw-w64's
// threads library hang (under Wine at least). Elsewhere each is let go
// (detached): one that ended unjoined is a leak to a thread sanitizer. Never
// destroyed, as the gate; at the process's end they simply stop.
class Abandoned {
public:
    static void Keep(std::thread thread, std::weak_ptr<Derivation> job)
    {
#ifdef _WIN32
        Abandoned& all = Process();
        const std::lock_guard lock(all.mutex_);
        try {
            all.threads_.reserve(all.threads_.size() + 1);
        } catch (const std::bad_alloc&) {
            return thread.detach();  // no room to keep it
        }
        all.threads_.push_back({std::move(thread), std::move(job)});
#else
        (void)job;
        thread.detach();
#endif
    }
    static void JoinEnded()
    {
        Abandoned& all = Process();
        const std::lock_guard lock(all.mutex_);
        std::erase_if(all.threads_, [](Entry& entry) {
            if (!entry.job.expired()) return false;
            entry.thread.join();  // it has nothing left to do but return
            return true;
        });
    }

private:
    struct Entry {
        std::thread thread;
        std::weak_ptr<Derivation> job;
    };
    static Abandoned& Process()
    {
        static Abandoned* const all = new Abandoned;
        return *all;
    }
    std::mutex mutex_;
    std::vector<Entry> threads_;
};

// The key that seals the file key: scrypt over the passphrase with the
// labelled salt, N = 2^workFactor. It runs on a thread of its own while this
// one tells progress and looks for Cancel (a window stays responsive, Ctrl-C
// is heard at once); a cancelled run stops waiting, and the derivation, if it
// has started, ends unseen.
SecretBytes DeriveKey(std::string_view passphrase, const std::uint8_t salt[kSalt], int workFactor,
                      const RunOptions& options)
{
    const auto check = [] {
        if (cancelRequested.load(std::memory_order_relaxed)) throw Cancelled();
    };
    auto job = std::make_shared<Derivation>();
    job->passphrase = SecretBytes(passphrase.size());
    if (!passphrase.empty()) std::memcpy(job->passphrase.data(), passphrase.data(), passphrase.size());
    job->salt = SecretBytes(kScryptLabel.size() + kSalt);
    std::memcpy(job->salt.data(), kScryptLabel.data(), kScryptLabel.size());
    std::memcpy(job->salt.data() + kScryptLabel.size(), salt, kSalt);
    job->workFactor = workFactor;
    job->budget = options.derivationMemory;

    struct Telling {  // the host hears of the derivation's end however it ends
        const RunOptions& options;
        explicit Telling(const RunOptions& o) : options(o)
        {
            if (options.deriving) options.deriving(true);
        }
        ~Telling()
        {
            if (options.deriving) options.deriving(false);
        }
    } telling(options);
    check();

    Abandoned::JoinEnded();
    std::thread helper;
    try {
        helper = options.startThread([job] { job->Run(); });
    } catch (const std::system_error&) {
        job->Run();  // no thread to be had: here, unstoppable
    }
    if (helper.joinable()) {
        std::unique_lock lock(job->mutex);
        while (!job->ended.wait_for(lock, std::chrono::milliseconds(50), [&] { return job->done; })) {
            lock.unlock();
            try {
                check();
                if (options.progress) options.progress(0);
            } catch (...) {
                job->abandoned = true;
                Abandoned::Keep(std::move(helper), job);
                throw;
            }
            lock.lock();
        }
        lock.unlock();
        helper.join();
    }
    check();  // a Ctrl-C during the last step is a Ctrl-C still
    if (!job->derived) throw std::bad_alloc();  // scrypt's memory could not be had
    return std::move(job->key);
}

}  // namespace

Stanza WrapScrypt(std::string_view passphrase, const SecretBytes& fileKey, int workFactor, const RunOptions& options)
{
    std::uint8_t salt[kSalt];
    RandomBytes(salt, sizeof salt);
    const SecretBytes key = DeriveKey(passphrase, salt, workFactor, options);
    Stanza stanza;
    stanza.args = {"scrypt", ToBase64(salt, sizeof salt), std::to_string(workFactor)};
    stanza.body.resize(kFileKey + kTag);
    SealWithZeroNonce(key.data(), fileKey.data(), kFileKey, stanza.body.data());
    return stanza;
}

Failure UnwrapScrypt(const Header& header, std::string_view passphrase, SecretBytes& fileKey, const RunOptions& options)
{
    const auto scrypt = std::count_if(header.stanzas.begin(), header.stanzas.end(),
                                      [](const Stanza& s) { return s.args[0] == "scrypt"; });
    if (scrypt == 0) return Failure::NoMatch;
    if (header.stanzas.size() != 1) Break(Failure::Header, "a passphrase stanza that is not alone in the header");
    const Stanza& stanza = header.stanzas[0];
    if (stanza.args.size() != 3) Break(Failure::Header, "a passphrase stanza without its two arguments");
    const auto salt = FromBase64(stanza.args[1], false);
    if (!salt || salt->size() != kSalt) Break(Failure::Header, "a passphrase stanza whose salt is not 16 bytes");
    const std::string& factor = stanza.args[2];
    if (factor.empty() || factor.size() > 2 || factor[0] == '0' ||
        !std::all_of(factor.begin(), factor.end(), [](char c) { return c >= '0' && c <= '9'; }))
        Break(Failure::Header, "a work factor that is not a plain number");
    const int workFactor = std::stoi(factor);
    if (workFactor > kHighestWorkFactor) Break(Failure::Header, "a work factor above 22, which Zanfo does not take");
    if (stanza.body.size() != kFileKey + kTag) Break(Failure::Header, "a wrapped file key that is not 16 bytes");
    const SecretBytes key = DeriveKey(passphrase, salt->data(), workFactor, options);
    if (!OpenWithZeroNonce(key.data(), stanza.body.data(), stanza.body.size(), fileKey.data())) return Failure::NoMatch;
    return Failure::None;
}

}  // namespace zanfo::age
