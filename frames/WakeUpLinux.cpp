#include "frames/WakeUp.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <thread>

namespace {

// A timer descriptor wakes the loop within some microseconds of its moment.
class TimerFdWakeUp final : public WakeUp {
public:
    TimerFdWakeUp(int descriptor, std::function<void()> onTime)
        : descriptor_(descriptor), notifier_(std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read))
    {
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this, onTime = std::move(onTime)] {
            // Reading takes back the expiry that woke the loop. Nothing to read means it
            // was set again since the loop saw it expire: that moment is still to come.
            std::uint64_t expiries = 0;
            if (read(descriptor_, &expiries, sizeof expiries) == static_cast<ssize_t>(sizeof expiries))
                onTime();
        });
    }

    ~TimerFdWakeUp() override
    {
        notifier_.reset();
        close(descriptor_);
    }

    void At(TimePoint when) override
    {
        // The steady clock is CLOCK_MONOTONIC here, so its time points arm the descriptor as they
        // are. Zero would disarm it: a moment already past is the earliest one there is.
        const auto since = std::max(when.time_since_epoch(), std::chrono::steady_clock::duration(1));
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        itimerspec moment{};
        moment.it_value.tv_sec = static_cast<time_t>(seconds.count());
        moment.it_value.tv_nsec = static_cast<long>(std::chrono::nanoseconds(since - seconds).count());
        timerfd_settime(descriptor_, TFD_TIMER_ABSTIME, &moment, nullptr);
    }

    void Cancel() override
    {
        const itimerspec disarmed{};
        timerfd_settime(descriptor_, TFD_TIMER_ABSTIME, &disarmed, nullptr);
    }

private:
    int descriptor_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

std::unique_ptr<WakeUp> MakePlatformWakeUp(std::function<void()> onTime)
{
    const int descriptor = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    return std::make_unique<TimerFdWakeUp>(descriptor, std::move(onTime));
}

void SleepUntil(WakeUp::TimePoint until)
{
    std::this_thread::sleep_until(until);
}
