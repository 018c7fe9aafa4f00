#pragma once
#include <QObject>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "crypto/Secret.h"
#include "strength/Strength.h"

namespace zanfo {

// Rates passwords on a thread of its own, so that no line, however long or
// odd, holds the window up: the latest line asked for is the one rated (lines
// asked for while one is being rated are passed over, all but the last), and
// its strength comes back on the window's thread as Rated.
class StrengthRater final : public QObject {
    Q_OBJECT
public:
    using Estimate = std::function<Strength(std::string_view, GuessCost)>;
    explicit StrengthRater(QObject* parent, Estimate estimate = EstimateStrength);
    ~StrengthRater() override;

    // Copies `password` (wiped when done with) and rates it when the thread is free.
    void Rate(std::string_view password, GuessCost cost);
    // The last line asked for has been rated and its strength handed on.
    bool Idle() const { return shown_ == asked_; }

signals:
    void Rated(zanfo::Strength strength);

private:
    void Run();

    const Estimate estimate_;
    std::mutex mutex_;
    std::condition_variable wake_;
    PasswordText pending_;  // under mutex_, as the three below
    GuessCost cost_ = GuessCost::Classic;
    unsigned long waiting_ = 0;  // the number of the line pending_ holds, 0 for none
    bool stop_ = false;
    unsigned long asked_ = 0, shown_ = 0;  // the window's thread only
    std::thread thread_;
};

}  // namespace zanfo
