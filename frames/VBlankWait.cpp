/*
 * Feeds clock readings to the frame schedule and sleeps until the moment it returns. Each frame
 * goes through FrameStarted, then Wait once it is ready, then NextFrameStart for the one after.
 */
#include "frames/VBlankWait.h"

#include "frames/WakeUp.h"

namespace {
// Screens that report nothing sensible are taken to run at the common 60 Hz.
constexpr double FallbackRefreshHz = 60.0;
constexpr double LowestRefreshHz = 10.0;
constexpr double HighestRefreshHz = 1000.0;
}  // namespace

VBlankWait::TimePoint VBlankWait::SystemNow()
{
    return std::chrono::steady_clock::now();
}

void VBlankWait::SleepUntil(TimePoint until)
{
    ::SleepUntil(until);
}

VBlankWait::VBlankWait(Clock clock, Sleep sleep) : clock_(std::move(clock)), sleep_(std::move(sleep)) {}

void VBlankWait::Wait(double refreshRateHz)
{
    // Negated so that NaN, which fails both comparisons, falls back too.
    if (!(refreshRateHz >= LowestRefreshHz && refreshRateHz <= HighestRefreshHz))
        refreshRateHz = FallbackRefreshHz;
    // 60 Hz becomes 16,666,666 ns, the fraction cut off.
    schedule_.SetPeriod(std::chrono::duration_cast<FrameSchedule::Duration>(std::chrono::duration<double>(1.0 / refreshRateHz)));
    sleep_(schedule_.Ready(clock_()));
}

VBlankWait::TimePoint VBlankWait::NextFrameStart()
{
    return schedule_.PlanStart(clock_());
}

void VBlankWait::FrameStarted()
{
    schedule_.Started(clock_());
}
