/*
 * Sleeps until the next tick of a grid that starts at the first wait and steps by the refresh
 * period.
 */
#include "display/VBlank.h"

#include <thread>

namespace {
// Screens that report nothing sensible are taken to run at the common 60 Hz.
constexpr double FallbackRefreshHz = 60.0;
constexpr double LowestRefreshHz = 10.0;
constexpr double HighestRefreshHz = 1000.0;
}  // namespace

VBlankWait::Clock::time_point VBlankWait::NextTick(Clock::time_point anchor, Clock::duration period,
                                                   Clock::time_point now)
{
    if (now < anchor)
        return anchor;
    // With a 10 ms period, 25 ms after the anchor gives the tick at 30; exactly 20 also gives 30,
    // never the present moment.
    const auto ticksPassed = (now - anchor) / period;
    return anchor + (ticksPassed + 1) * period;
}

void VBlankWait::Wait(double refreshRateHz)
{
    // Negating the range test sends NaN to the fallback too.
    if (!(refreshRateHz >= LowestRefreshHz && refreshRateHz <= HighestRefreshHz))
        refreshRateHz = FallbackRefreshHz;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / refreshRateHz));
    const auto now = Clock::now();
    if (!anchored_) {
        anchor_ = now;
        anchored_ = true;
    }
    std::this_thread::sleep_until(NextTick(anchor_, period, now));
}
