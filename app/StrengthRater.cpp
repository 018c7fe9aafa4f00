#include "StrengthRater.h"

#include <QMetaObject>

namespace zanfo {

StrengthRater::StrengthRater(QObject* parent, BackgroundRater::Estimate estimate)
    : QObject(parent),
      rater_(
          [this](const Strength& strength, unsigned long number) {
              // Queued to this object: dropped with it if it goes first.
              QMetaObject::invokeMethod(
                  this,
                  [this, strength, number] {
                      if (number != asked_) return;  // a later line is on its way
                      shown_ = number;
                      emit Rated(strength);
                  },
                  Qt::QueuedConnection);
          },
          std::move(estimate))
{
}

}  // namespace zanfo
