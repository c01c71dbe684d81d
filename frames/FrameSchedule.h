#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

// When frames start and on which refresh tick each is shown. A frame starts just
// before the tick it is meant for, by a margin: the most that recent frames took
// from their start until they were ready, plus an allowance. So it reads
// the newest input and is ready when its tick comes; the thread waits for the
// start in the event loop, where key events are read meanwhile, and sleeps only
// the short rest up to the tick. A frame ready too late for its tick is shown at
// once while that is still nearer its own tick than the next (a frame the system
// woke late, mostly), or else on the next tick; the frames after it keep to their own.
class FrameSchedule {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr Duration Allowance = std::chrono::microseconds(500);
    static constexpr std::size_t RememberedFrames = 30;

    // Also moves the ticks' grid to the tick last shown, so that it goes on from there.
    void SetPeriod(Duration period);
    Duration Period() const { return period_; }
    Duration Margin() const;
    // Frames that read no input need no head start: they start on their tick and
    // are shown at once, which spares the thread a second wake-up in each frame.
    void SetHeadStart(bool wanted) { headStart_ = wanted; }

    // When the next frame should start, seen from `now`: a margin before the tick
    // after the last one shown, or at once if that moment has passed.
    TimePoint PlanStart(TimePoint now);
    void Started(TimePoint now) { started_ = now; }
    // The frame is ready at `now`. Learns what it cost since it started,
    // and returns when to show it: on the first tick still to come after the last
    // one shown, or at once if it has just missed its own.
    TimePoint Ready(TimePoint now);

private:
    TimePoint TickAtOrAfter(TimePoint time) const;

    Duration period_ = Duration(std::chrono::seconds(1)) / 60;
    std::optional<TimePoint> anchor_;  // a tick; the others lie whole periods from it
    std::optional<TimePoint> lastShown_;
    std::optional<TimePoint> started_;
    std::array<Duration, RememberedFrames> costs_{};
    std::size_t nextCost_ = 0;
    bool headStart_ = true;
};
