#pragma once
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "Strength.h"
#include "crypto/Secret.h"

namespace zanfo {

// Rates passwords on a thread of its own, so that no line, however long or
// odd, holds a window up while it is typed. A line asked for while another is
// being rated waits; a later one takes its place (only the latest line
// matters). `done` is called on the rater's thread with each strength and the
// number Rate gave its line: the window hands it to its own thread and shows
// it only if no later line was asked for meanwhile.
class BackgroundRater {
public:
    using Estimate = std::function<Strength(std::string_view, GuessCost)>;
    using Done = std::function<void(const Strength&, unsigned long number)>;
    explicit BackgroundRater(Done done, Estimate estimate = EstimateStrength);
    ~BackgroundRater();  // waits for the line being rated, if any
    BackgroundRater(const BackgroundRater&) = delete;
    BackgroundRater& operator=(const BackgroundRater&) = delete;

    // Copies the line (wiped when done with) and gives it its number, from 1 up.
    unsigned long Rate(std::string_view password, GuessCost cost);

private:
    void Run();

    const Done done_;
    const Estimate estimate_;
    std::mutex mutex_;
    std::condition_variable wake_;
    PasswordText pending_;  // under mutex_, as the four below
    GuessCost cost_ = GuessCost::Classic;
    unsigned long asked_ = 0;
    unsigned long waiting_ = 0;  // the number of the line pending_ holds, 0 for none
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace zanfo
