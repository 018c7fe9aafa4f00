#include "InOrder.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "files/Platform.h"
#include "format/Cancel.h"

namespace zanfo::cli {

void RunInOrder(std::size_t count, unsigned workers,
                const std::function<void(unsigned worker, std::size_t job)>& run,
                const std::function<void(std::size_t job)>& done, const std::function<void()>& waiting)
{
    std::mutex mutex;
    std::condition_variable finished;
    std::vector<bool> ran(count);
    std::size_t running = 0;  // workers still taking jobs
    std::atomic<std::size_t> next{0};

    // A worker wakes the calling thread only when it stops: thousands of
    // small jobs would otherwise wake it thousands of times, each wake taking
    // a processor from the workers. The calling thread looks in on its own.
    const auto work = [&](unsigned worker) {
        for (std::size_t job; !cancelRequested && (job = next++) < count;) {
            run(worker, job);
            std::lock_guard lock(mutex);
            ran[job] = true;
        }
        std::lock_guard lock(mutex);
        --running;
        finished.notify_one();
    };
    std::vector<std::thread> threads;
    while (threads.size() < workers) {
        {
            std::lock_guard lock(mutex);
            ++running;
        }
        try {
            threads.push_back(StartQuietThread([&work, worker = unsigned(threads.size())] { work(worker); }));
        } catch (const std::system_error&) {
            std::lock_guard lock(mutex);
            --running;
            break;
        }
    }
    if (threads.empty()) {
        {
            std::lock_guard lock(mutex);
            ++running;
        }
        work(0);
    }

    // Every 10 ms: the jobs done since, in order; about every 100 ms, waiting().
    using Clock = std::chrono::steady_clock;
    auto nextTick = Clock::now() + std::chrono::milliseconds(100);
    for (std::size_t job = 0; job < count;) {
        std::unique_lock lock(mutex);
        if (!ran[job]) finished.wait_for(lock, std::chrono::milliseconds(10), [&] { return running == 0; });
        if (!ran[job] && running == 0) break;  // cancelled: this job and the ones after it never started
        while (job < count && ran[job]) {
            lock.unlock();
            done(job++);
            lock.lock();
        }
        lock.unlock();
        if (job < count && Clock::now() >= nextTick) {
            waiting();
            nextTick = Clock::now() + std::chrono::milliseconds(100);
        }
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace zanfo::cli
