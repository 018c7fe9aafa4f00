#pragma once
#include <QObject>

#include "strength/BackgroundRater.h"

namespace zanfo {

// The password box's rater: lines rated on a thread of their own (see
// BackgroundRater), the strength of the latest handed back on the window's
// thread as Rated; an earlier line's, come late, is dropped.
class StrengthRater final : public QObject {
    Q_OBJECT
public:
    explicit StrengthRater(QObject* parent, BackgroundRater::Estimate estimate = EstimateStrength);

    void Rate(std::string_view password, GuessCost cost) { asked_ = rater_.Rate(password, cost); }
    // The last line asked for has been rated and its strength handed on.
    bool Idle() const { return shown_ == asked_; }

signals:
    void Rated(zanfo::Strength strength);

private:
    unsigned long asked_ = 0, shown_ = 0;  // the window's thread only
    BackgroundRater rater_;  // last: its thread stops before the rest goes
};

}  // namespace zanfo
