#pragma once

#include "harness/XTypes.h"

#include <vector>

// How evenly frames reached the screen, from the server times of their repaints.
struct FramePacing {
    std::size_t frames = 0;
    Time p99IntervalMs = 0;
    Time maxIntervalMs = 0;
    // Intervals longer than one and a half refresh periods: a frame missed its tick.
    std::size_t late = 0;
    // Frames per second over the other intervals: the rate the frames keep while
    // nothing, such as a busy machine, holds the game or the server back. 0 if none.
    double steadyHz = 0.0;
    // Frames more than `OffTickMs` from the refresh grid the others keep to.
    std::size_t offTick = 0;

    static constexpr double OffTickMs = 2.0;
};

FramePacing MeasurePacing(const std::vector<Time>& frameTimes, double refreshHz);
