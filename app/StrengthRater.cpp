#include "StrengthRater.h"

#include <QMetaObject>

namespace zanfo {

StrengthRater::StrengthRater(QObject* parent, Estimate estimate)
    : QObject(parent), estimate_(std::move(estimate)), thread_([this] { Run(); })
{
}

StrengthRater::~StrengthRater()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    thread_.join();  // a strength it posted after this is dropped with the object
}

void StrengthRater::Rate(std::string_view password, GuessCost cost)
{
    {
        std::lock_guard lock(mutex_);
        pending_.Clear();
        for (const char byte : password)
            if (!pending_.Push(byte)) break;
        cost_ = cost;
        waiting_ = ++asked_;
    }
    wake_.notify_one();
}

void StrengthRater::Run()
{
    PasswordText password;
    for (;;) {
        GuessCost cost;
        unsigned long number;
        {
            std::unique_lock lock(mutex_);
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
        // Handed on only if no later line was asked for meanwhile: that one is on its way.
        QMetaObject::invokeMethod(
            this,
            [this, strength, number] {
                if (number != asked_) return;
                shown_ = number;
                emit Rated(strength);
            },
            Qt::QueuedConnection);
    }
}

}  // namespace zanfo
