#pragma once

#include <chrono>

// Waits for the display's next vertical blank. Qt's raster windows offer no real
// one, so it sleeps to the next tick of the display's refresh period: frames then
// follow the refresh rate and the thread rests in between.
class VBlankWait {
public:
    using Clock = std::chrono::steady_clock;

    void Wait(double refreshRateHz);

    // The tick to wait for from `now`, for a period starting at `anchor`.
    static Clock::time_point NextTick(Clock::time_point anchor, Clock::duration period, Clock::time_point now);

private:
    Clock::time_point anchor_{};
    bool anchored_ = false;
};
