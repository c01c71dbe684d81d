#include "frames/WakeUp.h"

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

bool SetTimer(HANDLE timer, WakeUp::TimePoint when, PTIMERAPCROUTINE onExpiry = nullptr, void* argument = nullptr)
{
    const auto wait = std::chrono::ceil<Ticks>(when - std::chrono::steady_clock::now());
    LARGE_INTEGER due;
    due.QuadPart = -std::max<LONGLONG>(wait.count(), 1);
    return SetWaitableTimer(timer, &due, 0, onExpiry, argument, FALSE) != 0;
}

// A high-resolution waitable timer whose expiry the thread that set it hears of at once, while
// its event loop waits: Qt waits alertably, so the timer's completion routine runs in that wait,
// and what the moment starts runs right there, as a message would. Handing it to the loop as a
// posted event instead cost some more trips through the system a frame: under Wine, each a trip
// to its server, which on two busy cores made one frame in eight miss its tick where a plain GDI
// loop missed none. (Qt's own notifier waits through the system's thread pool,
// which here was late by up to 26 ms, more than a frame; a thread of our own, by 7.) A routine
// queued for a moment set again since is told apart by the time: one that runs before the moment
// now set is a stale one, or the timer's clock ran ahead of the steady clock, and the timer is
// set again for the moment still to come.
class WaitableTimerWakeUp final : public WakeUp {
public:
    WaitableTimerWakeUp(HANDLE timer, std::function<void()> onTime) : timer_(timer), onTime_(std::move(onTime)) {}

    ~WaitableTimerWakeUp() override
    {
        Cancel();
        // A routine already queued runs now, while this object is still there to take it.
        SleepEx(0, TRUE);
        CloseHandle(timer_);
    }

    void At(TimePoint when) override
    {
        due_ = when;
        armed_ = SetTimer(timer_, when, &OnExpiry, this);
    }

    void Cancel() override
    {
        armed_ = false;
        CancelWaitableTimer(timer_);
    }

private:
    // The timer and the steady clock are two clocks; they may disagree by some microseconds.
    static constexpr std::chrono::microseconds Slack{200};

    // Runs in the alertable wait of the thread that set the timer, that is in its event loop.
    static void CALLBACK OnExpiry(void* self, DWORD /*low*/, DWORD /*high*/)
    {
        static_cast<WaitableTimerWakeUp*>(self)->Expired();
    }

    void Expired()
    {
        if (!armed_)
            return;
        if (std::chrono::steady_clock::now() + Slack < due_) {
            armed_ = SetTimer(timer_, due_, &OnExpiry, this);
            return;
        }
        armed_ = false;
        onTime_();
    }

    HANDLE timer_;
    std::function<void()> onTime_;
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
    // One timer for each thread's waits, as a frame waits once a frame: making and closing one
    // each time would cost two more requests to the system (under Wine, two trips to its server).
    struct ThreadTimer {
        HANDLE handle = HighResolutionTimer();
        ~ThreadTimer()
        {
            if (handle != nullptr)
                CloseHandle(handle);
        }
    };
    thread_local const ThreadTimer timer;
    if (timer.handle != nullptr && SetTimer(timer.handle, until))
        WaitForSingleObject(timer.handle, INFINITE);
    else
        std::this_thread::sleep_until(until);
}
