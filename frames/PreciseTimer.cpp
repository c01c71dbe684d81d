#include "frames/PreciseTimer.h"

#include <QSocketNotifier>

#ifdef __linux__
#include <sys/timerfd.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>

PreciseTimer::PreciseTimer(std::function<void()> handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler))
{
#ifdef __linux__
    // The steady clock is CLOCK_MONOTONIC on Linux, so its time points arm the descriptor as they are.
    descriptor_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
            // Reading takes back the expiry that woke the loop. Nothing to read means it
            // was set again since the loop saw it expire: that moment is still to come.
            std::uint64_t expiries = 0;
            if (read(descriptor_, &expiries, sizeof expiries) == static_cast<ssize_t>(sizeof expiries))
                Fire();
        });
        return;
    }
#endif
    fallback_.setSingleShot(true);
    fallback_.setTimerType(Qt::PreciseTimer);
    connect(&fallback_, &QTimer::timeout, this, &PreciseTimer::Fire);
}

PreciseTimer::~PreciseTimer()
{
    notifier_.reset();
#ifdef __linux__
    if (descriptor_ >= 0)
        close(descriptor_);
#endif
}

void PreciseTimer::StartAt(TimePoint when)
{
    active_ = true;
#ifdef __linux__
    if (descriptor_ >= 0) {
        // Zero would disarm it: a moment already past is the earliest one there is.
        const auto since = std::max(when.time_since_epoch(), std::chrono::steady_clock::duration(1));
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        itimerspec moment{};
        moment.it_value.tv_sec = static_cast<time_t>(seconds.count());
        moment.it_value.tv_nsec = static_cast<long>(std::chrono::nanoseconds(since - seconds).count());
        timerfd_settime(descriptor_, TFD_TIMER_ABSTIME, &moment, nullptr);
        return;
    }
#endif
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - std::chrono::steady_clock::now());
    fallback_.start(std::max(wait, std::chrono::milliseconds(0)));
}

void PreciseTimer::Stop()
{
    active_ = false;
#ifdef __linux__
    if (descriptor_ >= 0) {
        const itimerspec disarmed{};
        timerfd_settime(descriptor_, TFD_TIMER_ABSTIME, &disarmed, nullptr);
        return;
    }
#endif
    fallback_.stop();
}

void PreciseTimer::Fire()
{
    if (!active_)
        return;
    active_ = false;
    handler_();
}
