/*
 * Sets the platform's wake-up, or a single-shot Qt timer where there is none; both end in Fire,
 * which does nothing once stopped.
 */
#include "frames/PreciseTimer.h"

#include <algorithm>

PreciseTimer::PreciseTimer(std::function<void()> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), wakeUp_(MakePlatformWakeUp([this] { Fire(); }))
{
    fallback_.setSingleShot(true);
    fallback_.setTimerType(Qt::PreciseTimer);
    connect(&fallback_, &QTimer::timeout, this, &PreciseTimer::Fire);
}

PreciseTimer::~PreciseTimer() = default;

void PreciseTimer::StartAt(TimePoint when)
{
    active_ = true;
    if (wakeUp_ != nullptr) {
        wakeUp_->At(when);
        return;
    }
    // Rounded up so as not to fire early: 2.3 ms waits 3.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
    fallback_.start(std::max(wait, std::chrono::milliseconds(0)));
}

void PreciseTimer::Stop()
{
    active_ = false;
    if (wakeUp_ != nullptr)
        wakeUp_->Cancel();
    else
        fallback_.stop();
}

void PreciseTimer::Fire()
{
    if (!active_)
        return;
    // Cleared first, as the handler may call StartAt again.
    active_ = false;
    handler_();
}
