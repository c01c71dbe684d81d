#include "frames/WakeUp.h"

#include <QWinEventNotifier>

#include <windows.h>

#include <algorithm>
#include <thread>

namespace {

using Ticks = std::chrono::duration<LONGLONG, std::ratio<1, 10'000'000>>;

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, from Windows 10 1803 on; MinGW-w64 10's headers lack it.
constexpr DWORD HighResolution = 0x2;

// Windows counts due times in 100 ns ticks, a negative one from now. Without its high
// resolution a timer keeps to the system's tick of some 15 ms, a frame late at 60 Hz.
HANDLE HighResolutionTimer()
{
    return CreateWaitableTimerExW(nullptr, nullptr, HighResolution, TIMER_ALL_ACCESS);
}

bool SetTimer(HANDLE timer, WakeUp::TimePoint when)
{
    const auto wait = std::chrono::ceil<Ticks>(when - std::chrono::steady_clock::now());
    LARGE_INTEGER due;
    due.QuadPart = -std::max<LONGLONG>(wait.count(), 1);
    return SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != 0;
}

// A high-resolution waitable timer, waited for in the event loop. It resets itself when the
// wait sees it, so a moment set again before the loop heard of the last one is told apart by
// the time: a signal that comes before the moment now set is a stale one.
class WaitableTimerWakeUp final : public WakeUp {
public:
    WaitableTimerWakeUp(HANDLE timer, std::function<void()> onTime)
        : timer_(timer), notifier_(std::make_unique<QWinEventNotifier>(timer))
    {
        QObject::connect(notifier_.get(), &QWinEventNotifier::activated, [this, onTime = std::move(onTime)] {
            if (armed_ && std::chrono::steady_clock::now() + Slack >= due_) {
                armed_ = false;
                onTime();
            }
        });
    }

    ~WaitableTimerWakeUp() override
    {
        notifier_.reset();
        CloseHandle(timer_);
    }

    void At(TimePoint when) override
    {
        due_ = when;
        armed_ = SetTimer(timer_, when);
    }

    void Cancel() override
    {
        armed_ = false;
        CancelWaitableTimer(timer_);
    }

private:
    // The timer and the steady clock are two clocks; they may disagree by some microseconds.
    static constexpr std::chrono::microseconds Slack{200};

    HANDLE timer_;
    std::unique_ptr<QWinEventNotifier> notifier_;
    TimePoint due_;
    bool armed_ = false;
};

}  // namespace

std::unique_ptr<WakeUp> MakePlatformWakeUp(std::function<void()> onTime)
{
    HANDLE timer = HighResolutionTimer();
    if (timer == nullptr)
        return nullptr;
    return std::make_unique<WaitableTimerWakeUp>(timer, std::move(onTime));
}

void SleepUntil(WakeUp::TimePoint until)
{
    if (until <= std::chrono::steady_clock::now())
        return;
    HANDLE timer = HighResolutionTimer();
    if (timer != nullptr && SetTimer(timer, until))
        WaitForSingleObject(timer, INFINITE);
    else
        std::this_thread::sleep_until(until);
    if (timer != nullptr)
        CloseHandle(timer);
}
