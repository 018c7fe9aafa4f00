#include "Pipeline.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "Cancel.h"
#include "base/IoError.h"
#include "crypto/SecretBytes.h"

namespace zanfo {
namespace {

void CheckCancel()
{
    if (cancelRequested.load(std::memory_order_relaxed)) throw Cancelled();
}

// One body buffer, in secret storage (it holds plain text at some point of
// every run), taken at its first Fill. Past the body's room it keeps two
// edges of 8 bytes, as they were read: those that came just before the
// buffer in the source, which decryption chains from, and its own last ones,
// for the buffer after it (the transform changes the body in place).
class Buffer {
public:
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    // The bytes, once a Fill has taken them.
    std::uint8_t* Data() { return bytes_.data(); }
    // The 8 bytes before them in the source.
    std::uint8_t* Before() { return bytes_.data() + BufferSize; }
    void Swap(Buffer& other) { bytes_.Swap(other.bytes_); }
    // Reads the next buffer of `source`, straight into its storage; returns
    // its size. A full one keeps its last 8 bytes for the next.
    std::size_t Fill(ByteSource& source)
    {
        if (bytes_.empty()) bytes_ = SecretBytes(BufferSize + 2 * kEdge);
        const std::size_t size = source.Read(bytes_.data(), BufferSize);
        if (size == BufferSize) std::memcpy(Last(), Data() + BufferSize - kEdge, kEdge);
        return size;
    }
    // Gives this buffer's last 8 bytes, as read, to the buffer after it.
    void PassEdgeTo(Buffer& next) { std::memcpy(next.Before(), Last(), kEdge); }
    // The same within one buffer read again: its last bytes become those before it.
    void KeepEdge() { std::memcpy(Before(), Last(), kEdge); }

private:
    static constexpr std::size_t kEdge = 8;
    std::uint8_t* Last() { return bytes_.data() + BufferSize + kEdge; }

    SecretBytes bytes_;
};

// The run on the calling thread alone: read, transform, write, one buffer at a time.
void StreamHere(ByteSource& source, ByteSink& target, const RunOptions& options, std::uint64_t done,
                const Transform& transform, Buffer& buffer, std::size_t size)
{
    for (bool first = true;; first = false) {
        transform(0, buffer.Data(), size, first ? nullptr : buffer.Before());
        WriteAll(target, buffer.Data(), size);
        done += size;
        if (options.progress) options.progress(done);
        if (size < BufferSize) return;
        CheckCancel();
        buffer.KeepEdge();
        size = buffer.Fill(source);
    }
}

// Buffers going round: buffer k of the body sits in slot k % slots. One thread
// reads them ahead in order, `workers` threads take them in order and
// transform them, each as it comes, and one thread writes them behind in
// order; a slot is read into again once written. Three slots more than
// workers: one being read, one being written, one spare.
class Ring {
public:
    Ring(ByteSource& source, ByteSink& target, unsigned workers)
        : source_(source), target_(target), workers_(workers), slots_(workers + 3)
    {
    }
    ~Ring()
    {
        Stop(nullptr);
        for (std::thread& thread : threads_) thread.join();
    }
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    // The first buffer, to be read before Run.
    Buffer& First() { return slots_[0].buffer; }

    // Runs with the first buffer read and full. The calling thread only
    // reports progress and looks for Cancel as the buffers come through.
    // False, with nothing done, when the system would not start the threads.
    bool Run(const RunOptions& options, std::uint64_t readBefore, const Transform& transform)
    {
        slots_[0].size = BufferSize;
        read_ = 1;
        if (!Start(options, transform)) return false;
        for (std::uint64_t reported = 0;;) {
            std::unique_lock lock(mutex_);
            bufferDone_.wait(lock, [&] { return stop_ || transformedBytes_ != reported || written_ == end_; });
            if (stop_) std::rethrow_exception(error_);
            if (transformedBytes_ == reported) return true;  // all written
            reported = transformedBytes_;
            lock.unlock();
            if (options.progress) options.progress(readBefore + reported);
            CheckCancel();
        }
    }

private:
    // Starts every thread, or none: they all wait for the lock held here
    // before they touch a buffer.
    bool Start(const RunOptions& options, const Transform& transform)
    {
        std::unique_lock lock(mutex_);
        try {
            threads_.push_back(options.startThread([this] { ReadAhead(); }));
            threads_.push_back(options.startThread([this] { WriteBehind(); }));
            for (unsigned worker = 0; worker < workers_; ++worker)
                threads_.push_back(options.startThread([this, worker, &transform] { Work(worker, transform); }));
            return true;
        } catch (const std::system_error&) {
            stop_ = true;
            lock.unlock();
            NotifyAll();
            for (std::thread& thread : threads_) thread.join();
            threads_.clear();
            stop_ = false;
            return false;
        }
    }

    struct Slot {
        Buffer buffer;
        std::size_t size = 0;
        bool transformed = false;
    };
    Slot& SlotOf(std::uint64_t k) { return slots_[k % slots_.size()]; }

    void ReadAhead()
    {
        for (std::uint64_t k = 1;; ++k) {
            {
                std::unique_lock lock(mutex_);
                slotFree_.wait(lock, [&] { return stop_ || k < written_ + slots_.size(); });
                if (stop_) return;
            }
            Slot& slot = SlotOf(k);
            std::size_t size;
            try {
                size = slot.buffer.Fill(source_);
            } catch (...) {
                return Stop(std::current_exception());
            }
            // The buffer before this one was read whole, and has not been read into since.
            SlotOf(k - 1).buffer.PassEdgeTo(slot.buffer);
            {
                std::lock_guard lock(mutex_);
                slot.size = size;
                read_ = k + 1;
                if (size < BufferSize) end_ = read_;
            }
            if (size < BufferSize) return bufferRead_.notify_all();  // and the workers with none left end
            bufferRead_.notify_one();
        }
    }

    // A worker: takes the next buffer read, transforms it, and marks it for the
    // writer, until none is left.
    void Work(unsigned worker, const Transform& transform)
    {
        for (;;) {
            std::uint64_t k;
            {
                std::unique_lock lock(mutex_);
                bufferRead_.wait(lock, [&] { return stop_ || taken_ < read_ || taken_ == end_; });
                if (stop_ || taken_ == end_) return;
                k = taken_++;
            }
            Slot& slot = SlotOf(k);
            try {
                transform(worker, slot.buffer.Data(), slot.size, k ? slot.buffer.Before() : nullptr);
            } catch (...) {
                return Stop(std::current_exception());
            }
            {
                std::lock_guard lock(mutex_);
                slot.transformed = true;
                transformedBytes_ += slot.size;
            }
            bufferDone_.notify_all();  // the writer and the calling thread
        }
    }

    void WriteBehind()
    {
        for (std::uint64_t k = 0;; ++k) {
            Slot& slot = SlotOf(k);
            {
                std::unique_lock lock(mutex_);
                bufferDone_.wait(lock, [&] { return stop_ || slot.transformed; });
                if (stop_) return;
            }
            try {
                WriteAll(target_, slot.buffer.Data(), slot.size);
                target_.StartWriteBack();
            } catch (...) {
                return Stop(std::current_exception());
            }
            const bool last = slot.size < BufferSize;
            {
                std::lock_guard lock(mutex_);
                slot.transformed = false;
                written_ = k + 1;
            }
            if (last) return bufferDone_.notify_all();  // the calling thread waits for the end
            slotFree_.notify_one();
        }
    }

    // Stops every stage; the first error is the one the run raises.
    void Stop(std::exception_ptr error)
    {
        {
            std::lock_guard lock(mutex_);
            if (!error_) error_ = error;
            stop_ = true;
        }
        NotifyAll();
    }

    void NotifyAll()
    {
        slotFree_.notify_all();
        bufferRead_.notify_all();
        bufferDone_.notify_all();
    }

    ByteSource& source_;
    ByteSink& target_;
    const unsigned workers_;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    // What each waits for: the reader a slot written out, the workers a buffer
    // read in, the writer and the calling thread a buffer transformed.
    std::condition_variable slotFree_, bufferRead_, bufferDone_;
    std::uint64_t read_ = 0, taken_ = 0, written_ = 0, transformedBytes_ = 0;
    std::uint64_t end_ = UINT64_MAX;  // buffers in the body, once the reader has found its end
    bool stop_ = false;
    std::exception_ptr error_;
};

}  // namespace

void StreamBody(ByteSource& source, ByteSink& target, const RunOptions& options, std::uint64_t readBefore,
                unsigned workers, const Transform& transform)
{
    // One thread, or an end that could keep a helper waiting on another
    // process past a cancel: everything here. Threads start only once the first buffer has come back
    // full; a body of one buffer or less never sees one.
    const bool spread = options.threads > 1 && source.CancelEndsWaits() && target.CancelEndsWaits();
    // The first buffer tells whether the body is larger than one: only then
    // are the ring's buffers taken and its threads started.
    Buffer first;
    const std::size_t size = first.Fill(source);
    if (!spread || size < BufferSize) return StreamHere(source, target, options, readBefore, transform, first, size);
    // More workers than this gain nothing over what the reader and the writer
    // can feed (six decrypt about 3.5 GB/s), and would only cost buffers: with
    // at most nine, a run holds under 10 MiB.
    constexpr unsigned MostWorkers = 6;
    Ring ring(source, target, std::clamp(std::min(workers, options.threads), 1u, MostWorkers));
    ring.First().Swap(first);
    if (!ring.Run(options, readBefore, transform))
        StreamHere(source, target, options, readBefore, transform, ring.First(), size);
}

}  // namespace zanfo
