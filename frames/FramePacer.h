#pragma once

#include <chrono>

// Decides when frames start. The frame loop asks it after every frame and
// whenever frames resume, and tells it when each frame starts.
class FramePacer {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual TimePoint NextFrameStart() = 0;
    virtual void FrameStarted() = 0;

protected:
    ~FramePacer() = default;
};
