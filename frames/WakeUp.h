#pragma once

#include <chrono>
#include <functional>
#include <memory>

// The platform's own way to wake the event loop, or the thread, at a moment of the steady
// clock. Qt's timers count whole milliseconds; Linux and Windows can do far better. Each
// platform has a file of its own (WakeUpLinux.cpp, WakeUpWindows.cpp, WakeUpPortable.cpp).
class WakeUp {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~WakeUp() = default;

    // Calls back once, from the event loop, at that moment; replaces any moment set before.
    virtual void At(TimePoint when) = 0;
    virtual void Cancel() = 0;
};

// Null where the platform offers no precise wake-up; Qt's timer then does what it can.
std::unique_ptr<WakeUp> MakePlatformWakeUp(std::function<void()> onTime);

// Blocks the calling thread until that moment, as precisely as the platform allows.
void SleepUntil(WakeUp::TimePoint until);
