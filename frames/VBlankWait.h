#pragma once

#include "frames/FramePacer.h"
#include "frames/FrameSchedule.h"

#include <functional>

// The wait for the display's vertical blank, in presentation. Qt's raster
// windows offer no real one, so it keeps to the ticks of the display's refresh
// period: each frame is shown on a tick or just after, and as the frame loop's
// pacer it has the next one start on its tick, or just before where frames cost
// more, so that the wait here is short or none.
class VBlankWait : public FramePacer {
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
    TimePoint NextFrameStart() override;
    void FrameStarted() override;
    void SetHeadStart(bool wanted) { schedule_.SetHeadStart(wanted); }

    const FrameSchedule& Schedule() const { return schedule_; }

private:
    Clock clock_;
    Sleep sleep_;
    FrameSchedule schedule_;
};
