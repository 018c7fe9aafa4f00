/*
 * Rate copies each line into pending_ under the mutex and wakes the worker; Run takes the latest
 * line out, rates it outside the lock and calls done_ with its number; the destructor raises stop_
 * and joins.
 */
#include "BackgroundRater.h"

#include <utility>

namespace zanfo {

// thread_ is declared last, so it starts only after every other member exists.
BackgroundRater::BackgroundRater(Done done, Estimate estimate)
    : done_(std::move(done)), estimate_(std::move(estimate)), thread_([this] { Run(); })
{
}

BackgroundRater::~BackgroundRater()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

unsigned long BackgroundRater::Rate(std::string_view password, GuessCost cost)
{
    unsigned long number;
    {
        std::lock_guard lock(mutex_);
        pending_.Clear();
        for (const char byte : password)
            if (!pending_.Push(byte)) break;
        cost_ = cost;
        // Overwriting waiting_ replaces a line not yet taken.
        number = waiting_ = ++asked_;
    }
    wake_.notify_one();
    return number;
}

void BackgroundRater::Run()
{
    PasswordText password;
    for (;;) {
        GuessCost cost;
        unsigned long number;
        {
            std::unique_lock lock(mutex_);
            // stop_ is checked first, so a waiting line is then never rated.
            wake_.wait(lock, [this] { return stop_ || waiting_; });
            if (stop_) return;
            password.Clear();
            for (const char byte : pending_.View()) password.Push(byte);
            pending_.Clear();
            cost = cost_;
            number = std::exchange(waiting_, 0);
        }
        const Strength strength = estimate_(password.View(), cost);
        password.Clear();
        done_(strength, number);
    }
}

}  // namespace zanfo
