#include "Payload.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "Primitives.h"
#include "base/IoError.h"
#include "format/Cancel.h"

namespace zanfo::age {
namespace {

// Chunks go through a run in batches of this many (1 MiB of plain text): read
// whole, sealed or opened, written whole.
constexpr std::size_t kBatchChunks = 16;

enum class Way { Seal, Open };

std::size_t ChunkIn(Way way) { return way == Way::Seal ? kChunk : kSealedChunk; }
std::size_t ChunkOut(Way way) { return way == Way::Seal ? kSealedChunk : kChunk; }

void CheckCancel()
{
    if (cancelRequested.load(std::memory_order_relaxed)) throw Cancelled();
}

// A chunk's nonce: its number, 11 bytes big-endian, then 1 for the last one.
void ChunkNonce(std::uint64_t counter, bool last, std::uint8_t nonce[12])
{
    std::memset(nonce, 0, 12);
    for (int i = 10; i >= 3 && counter; --i, counter >>= 8) nonce[i] = std::uint8_t(counter);
    nonce[11] = last ? 1 : 0;
}

// One batch: the bytes read, and what they become, both in secret storage
// (they hold plain text in one direction or the other).
class Batch {
public:
    explicit Batch(Way way) : way_(way) {}
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    void Swap(Batch& other)
    {
        in_.Swap(other.in_);
        out_.Swap(other.out_);
        std::swap(size_, other.size_);
        std::swap(outSize_, other.outSize_);
    }

    // Reads the next batch of `source`, straight into its storage; returns
    // its size (short only at the end).
    std::size_t Fill(ByteSource& source)
    {
        if (in_.empty()) in_ = SecretBytes(kBatchChunks * ChunkIn(way_));
        size_ = source.Read(in_.data(), in_.size());
        return size_;
    }
    std::size_t Size() const { return size_; }
    bool Full() const { return size_ == kBatchChunks * ChunkIn(way_); }

    // Seals or opens the batch, the `index`th of the run; `final`: the
    // payload ends with it.
    void Transform(ChunkCipher& cipher, std::uint64_t index, bool final)
    {
        if (out_.empty()) out_ = SecretBytes(kBatchChunks * ChunkOut(way_));
        const std::size_t in = ChunkIn(way_), out = ChunkOut(way_);
        // An empty payload is one empty chunk.
        const std::size_t chunks = std::max<std::size_t>(1, (size_ + in - 1) / in);
        outSize_ = 0;
        for (std::size_t i = 0; i < chunks; ++i) {
            const std::size_t n = std::min(in, size_ - i * in);
            const std::uint64_t counter = index * kBatchChunks + i;
            const bool last = final && i + 1 == chunks;
            if (way_ == Way::Seal)
                Seal(cipher, counter, last, in_.data() + i * in, n, out_.data() + i * out);
            else
                Open(cipher, counter, last, in_.data() + i * in, n, out_.data() + i * out);
            outSize_ += way_ == Way::Seal ? n + kTag : n - kTag;
        }
    }
    const std::uint8_t* Out() const { return out_.data(); }
    std::size_t OutSize() const { return outSize_; }

private:
    static void Seal(ChunkCipher& cipher, std::uint64_t counter, bool last, const std::uint8_t* plain, std::size_t n,
                     std::uint8_t* sealed)
    {
        std::uint8_t nonce[12];
        ChunkNonce(counter, last, nonce);
        cipher.Seal(nonce, plain, n, sealed);
    }

    static void Open(ChunkCipher& cipher, std::uint64_t counter, bool last, const std::uint8_t* sealed, std::size_t n,
                     std::uint8_t* plain)
    {
        if (n == 0) throw BrokenPayload{"the payload has no chunk"};
        if (n < kTag) throw BrokenPayload{"a chunk shorter than its tag"};
        const auto opens = [&](bool asLast) {
            std::uint8_t nonce[12];
            ChunkNonce(counter, asLast, nonce);
            return cipher.Open(nonce, sealed, n, plain);
        };
        if (!opens(last)) {
            // Said as precisely as the file allows: a chunk that would open
            // in the other place was moved there, or what followed it was cut.
            if (opens(!last))
                throw BrokenPayload{last ? "the payload has no final chunk (it was cut short)"
                                         : "data after the final chunk"};
            throw BrokenPayload{"a chunk's tag does not hold"};
        }
        if (last && n == kTag && counter > 0) throw BrokenPayload{"an empty final chunk after others"};
    }

    const Way way_;
    SecretBytes in_, out_;
    std::size_t size_ = 0, outSize_ = 0;
};

// The run on the calling thread alone, from batch `index` read into `batch`:
// each batch is read before the one ahead of it is transformed, which tells
// whether that one is the last.
void RunHere(Way way, const SecretBytes& key, ByteSource& source, ByteSink& target, const RunOptions& options,
             std::uint64_t done, Batch& batch, std::uint64_t index)
{
    ChunkCipher cipher(key);
    Batch next(way);
    Batch* at = &batch;
    Batch* ahead = &next;
    for (;; ++index) {
        const bool final = !at->Full() || ahead->Fill(source) == 0;
        at->Transform(cipher, index, final);
        WriteAll(target, at->Out(), at->OutSize());
        done += at->Size();
        if (options.progress) options.progress(done);
        if (final) return;
        CheckCancel();
        std::swap(at, ahead);
    }
}

// Batches going round, as the legacy pipeline's buffers do: batch k sits in
// slot k % slots. One thread reads them ahead in order, and a batch is handed
// to the workers once the one after it is read (or the source has ended), so
// that the last is known; `workers` threads transform them, each as it comes,
// and one thread writes them behind in order.
class Ring {
public:
    Ring(Way way, const SecretBytes& key, ByteSource& source, ByteSink& target, unsigned workers)
        : key_(key), source_(source), target_(target), workers_(workers)
    {
        for (unsigned i = 0; i < workers + 3; ++i) slots_.push_back(std::make_unique<Slot>(way));
    }
    ~Ring()
    {
        Stop(nullptr, 0);
        Join();
    }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    // The first batch, to be read (full) before Run.
    Batch& First() { return slots_[0]->batch; }

    // Runs; the calling thread reports progress and looks for Cancel as the
    // batches come through. False, with nothing done, when the system would
    // not start the threads.
    bool Run(const RunOptions& options, std::uint64_t readBefore)
    {
        if (!Start(options)) return false;
        for (std::uint64_t reported = 0;;) {
            std::unique_lock lock(mutex_);
            done_.wait(lock, [&] { return stop_ || transformedBytes_ != reported || written_ == end_; });
            if (stop_) {
                // The error the run raises is its earliest batch's: every
                // batch before the one that failed was taken, and is let end.
                lock.unlock();
                Join();
                std::rethrow_exception(error_);
            }
            if (transformedBytes_ == reported) return true;  // all written
            reported = transformedBytes_;
            lock.unlock();
            if (options.progress) options.progress(readBefore + reported);
            CheckCancel();
        }
    }

private:
    struct Slot {
        explicit Slot(Way way) : batch(way) {}
        Batch batch;
        bool final = false, transformed = false;
    };
    Slot& SlotOf(std::uint64_t k) { return *slots_[k % slots_.size()]; }

    bool Start(const RunOptions& options)
    {
        std::unique_lock lock(mutex_);
        try {
            threads_.push_back(options.startThread([this] { ReadAhead(); }));
            threads_.push_back(options.startThread([this] { WriteBehind(); }));
            for (unsigned worker = 0; worker < workers_; ++worker)
                threads_.push_back(options.startThread([this] { Work(); }));
            return true;
        } catch (const std::system_error&) {
            stop_ = true;
            lock.unlock();
            NotifyAll();
            Join();
            stop_ = false;
            return false;
        }
    }

    void ReadAhead()
    {
        for (std::uint64_t k = 1;; ++k) {
            {
                std::unique_lock lock(mutex_);
                slotFree_.wait(lock, [&] { return stop_ || k < written_ + slots_.size(); });
                if (stop_) return;
            }
            Slot& slot = SlotOf(k);
            try {
                slot.batch.Fill(source_);
            } catch (...) {
                return Stop(std::current_exception(), k);
            }
            const bool empty = slot.batch.Size() == 0, full = slot.batch.Full();
            {
                std::lock_guard lock(mutex_);
                // Batch k - 1 is the last when this one is empty; this one
                // when it is short.
                SlotOf(k - 1).final = empty;
                slot.final = !full;
                read_ = empty ? k : full ? k : k + 1;
                if (!full) end_ = read_;
            }
            read_cv_.notify_all();
            if (!full) return;
        }
    }

    void Work()
    {
        std::optional<ChunkCipher> cipher;  // each worker's own
        try {
            cipher.emplace(key_);
        } catch (...) {
            return Stop(std::current_exception(), 0);
        }
        for (;;) {
            std::uint64_t k;
            bool final;
            {
                std::unique_lock lock(mutex_);
                read_cv_.wait(lock, [&] { return stop_ || taken_ < read_ || taken_ == end_; });
                if (stop_ || taken_ == end_) return;
                k = taken_++;
                final = SlotOf(k).final;
            }
            Slot& slot = SlotOf(k);
            try {
                slot.batch.Transform(*cipher, k, final);
            } catch (...) {
                return Stop(std::current_exception(), k);
            }
            {
                std::lock_guard lock(mutex_);
                slot.transformed = true;
                transformedBytes_ += slot.batch.Size();
            }
            done_.notify_all();  // the writer and the calling thread
        }
    }

    void WriteBehind()
    {
        for (std::uint64_t k = 0;; ++k) {
            Slot& slot = SlotOf(k);
            bool final;
            {
                std::unique_lock lock(mutex_);
                done_.wait(lock, [&] { return stop_ || slot.transformed; });
                if (stop_) return;
                final = slot.final;
            }
            try {
                WriteAll(target_, slot.batch.Out(), slot.batch.OutSize());
                target_.StartWriteBack();
            } catch (...) {
                return Stop(std::current_exception(), k);
            }
            {
                std::lock_guard lock(mutex_);
                slot.transformed = false;
                written_ = k + 1;
            }
            if (final) return done_.notify_all();
            slotFree_.notify_one();
        }
    }

    // Stops every stage, for an error in batch `at`.
    void Stop(std::exception_ptr error, std::uint64_t at)
    {
        {
            std::lock_guard lock(mutex_);
            if (error && (!error_ || at < errorAt_)) {
                error_ = error;
                errorAt_ = at;
            }
            stop_ = true;
        }
        NotifyAll();
    }

    void Join()
    {
        for (std::thread& thread : threads_) thread.join();
        threads_.clear();
    }

    void NotifyAll()
    {
        slotFree_.notify_all();
        read_cv_.notify_all();
        done_.notify_all();
    }

    const SecretBytes& key_;
    ByteSource& source_;
    ByteSink& target_;
    const unsigned workers_;
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable slotFree_, read_cv_, done_;
    // Batches handed to the workers (read_), taken by them, written; and how
    // many the run has, once the reader has found the end.
    std::uint64_t read_ = 0, taken_ = 0, written_ = 0, transformedBytes_ = 0;
    std::uint64_t end_ = UINT64_MAX;
    bool stop_ = false;
    std::exception_ptr error_;
    std::uint64_t errorAt_ = 0;
};

void Run(Way way, const SecretBytes& key, ByteSource& source, ByteSink& target, const RunOptions& options,
         std::uint64_t readBefore)
{
    // Threads only for a payload of more than one batch, between ends whose
    // waits on another process a cancel ends on any thread.
    const bool spread = options.threads > 1 && source.CancelEndsWaits() && target.CancelEndsWaits();
    Batch first(way);
    first.Fill(source);
    if (!spread || !first.Full()) return RunHere(way, key, source, target, options, readBefore, first, 0);
    // Beyond six, the reader and the writer cannot feed them.
    constexpr unsigned MostWorkers = 6;
    Ring ring(way, key, source, target, std::clamp(options.threads, 1u, MostWorkers));
    ring.First().Swap(first);
    if (!ring.Run(options, readBefore)) RunHere(way, key, source, target, options, readBefore, ring.First(), 0);
}

}  // namespace

void SealPayload(const SecretBytes& key, ByteSource& plain, ByteSink& sealed, const RunOptions& options)
{
    Run(Way::Seal, key, plain, sealed, options, 0);
}

void OpenPayload(const SecretBytes& key, ByteSource& sealed, ByteSink& plain, const RunOptions& options,
                 std::uint64_t readBefore)
{
    Run(Way::Open, key, sealed, plain, options, readBefore);
}

}  // namespace zanfo::age
