#pragma once

#include "display/FrameSchedule.h"

#include <functional>

// The wait for the display's vertical blank, in presentation. Qt's raster
// windows offer no real one, so it keeps to the ticks of the display's refresh
// period: each frame is shown on a tick, and the frame loop starts the next one
// just before its tick (NextFrameStart), so that the wait here is short.
class VBlankWait {
public:
    using TimePoint = FrameSchedule::TimePoint;
    using Clock = std::function<TimePoint()>;
    using Sleep = std::function<void(TimePoint until)>;

    static TimePoint SystemNow();
    static void SleepUntil(TimePoint until);

    explicit VBlankWait(Clock clock = SystemNow, Sleep sleep = SleepUntil);

    // Sleeps until the tick the frame ready now is shown on.
    void Wait(double refreshRateHz);
    // When the frame after the one last shown should start.
    TimePoint NextFrameStart();

    const FrameSchedule& Schedule() const { return schedule_; }

private:
    Clock clock_;
    Sleep sleep_;
    FrameSchedule schedule_;
};
