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

    const auto work = [&](unsigned worker) {
        for (std::size_t job; !cancelRequested && (job = next++) < count;) {
            run(worker, job);
            {
                std::lock_guard lock(mutex);
                ran[job] = true;
            }
            finished.notify_one();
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

    for (std::size_t job = 0; job < count;) {
        std::unique_lock lock(mutex);
        finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return ran[job] || running == 0; });
        if (ran[job]) {
            lock.unlock();
            done(job++);
        } else if (running == 0) {
            break;  // cancelled: this job and the ones after it never started
        } else {
            lock.unlock();
            waiting();
        }
    }
    for (std::thread& thread : threads) thread.join();
}

}  // namespace zanfo::cli
