#include "frames/WakeUp.h"

#include <thread>

// Elsewhere the standard library's sleep, and Qt's precise timer for the event loop.
std::unique_ptr<WakeUp> MakePlatformWakeUp(std::function<void()> /*onTime*/)
{
    return nullptr;
}

void SleepUntil(WakeUp::TimePoint until)
{
    std::this_thread::sleep_until(until);
}
