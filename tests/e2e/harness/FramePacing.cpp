/*
 * Turns a list of frame times in milliseconds into figures on how evenly they came: interval
 * percentiles, late intervals, the steady rate, and frames away from the refresh grid. The grid is
 * estimated from the frames themselves, relative to the first one.
 */
#include "harness/FramePacing.h"

#include "harness/Percentile.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace {
// At 60 Hz the period is 16.7 ms, so an interval counts as late above 25 ms.
constexpr double LateIntervalPeriods = 1.5;
constexpr double MsPerSecond = 1000.0;
}  // namespace

FramePacing MeasurePacing(const std::vector<Time>& frameTimes, double refreshHz)
{
    if (frameTimes.size() < 2)
        throw std::runtime_error("too few frames to measure their pacing");
    FramePacing pacing;
    pacing.frames = frameTimes.size();
    const double period = MsPerSecond / refreshHz;
    std::vector<Time> intervals;
    for (std::size_t i = 1; i < frameTimes.size(); ++i)
        intervals.push_back(frameTimes[i] - frameTimes[i - 1]);
    pacing.p99IntervalMs = Percentile(intervals, 0.99);
    pacing.maxIntervalMs = Percentile(intervals, 1.0);
    Time steadyMs = 0;
    for (Time interval : intervals) {
        const bool late = static_cast<double>(interval) > LateIntervalPeriods * period;
        pacing.late += late ? 1 : 0;
        steadyMs += late ? 0 : interval;
    }
    // Intervals of 16, 17, 17 and 50 ms at 60 Hz: one is late, and the other three in 50 ms give
    // 60 Hz.
    if (steadyMs > 0)
        pacing.steadyHz = static_cast<double>(intervals.size() - pacing.late) * MsPerSecond / static_cast<double>(steadyMs);

    // Each frame's place within its period, as an angle; the grid is their
    // circular mean, so that a few early or late frames barely move it.
    const double radiansPerMs = 2.0 * std::numbers::pi / period;
    double sine = 0.0;
    double cosine = 0.0;
    for (Time time : frameTimes) {
        const double angle = static_cast<double>(time - frameTimes.front()) * radiansPerMs;
        sine += std::sin(angle);
        cosine += std::cos(angle);
    }
    const double grid = std::atan2(sine, cosine);
    for (Time time : frameTimes) {
        const double angle = static_cast<double>(time - frameTimes.front()) * radiansPerMs - grid;
        // The remainder wraps to half a turn either way, so 16 ms into a 16.7 ms period counts as
        // 0.7 ms early.
        const double offMs = std::abs(std::remainder(angle, 2.0 * std::numbers::pi)) / radiansPerMs;
        pacing.offTick += offMs > FramePacing::OffTickMs ? 1 : 0;
    }
    return pacing;
}
