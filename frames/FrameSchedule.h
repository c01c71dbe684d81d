#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>

// When frames start and on which refresh tick each is shown. A frame may be
// shown a little after its tick, within a leeway, so a cheap frame starts on
// its tick and is shown as soon as it is ready: it reads the newest input, and
// the thread wakes once a frame. Where recent frames cost more than the leeway,
// a frame starts earlier by the difference, its margin. The thread waits for the
// start in the event loop, where key events are read meanwhile; a frame ready
// before its tick sleeps the rest. A frame ready later still is shown at once
// while that is nearer its own tick than the next (a frame the system woke late,
// mostly), or else on the next tick; the frames after it keep to their own.
class FrameSchedule {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::steady_clock::time_point;

    static constexpr Duration Leeway = std::chrono::milliseconds(1);
    static constexpr std::size_t RememberedFrames = 30;

    // Also moves the ticks' grid to the tick last shown, so that it goes on from there.
    void SetPeriod(Duration period);
    Duration Period() const { return period_; }
    Duration Margin() const;
    // Frames that read no input need no head start: they start on their tick and
    // are shown at once, however much they cost.
    void SetHeadStart(bool wanted) { headStart_ = wanted; }

    // When the next frame should start, seen from `now`: its margin before the tick
    // after the last one shown, or at once if that moment has passed.
    TimePoint PlanStart(TimePoint now);
    void Started(TimePoint now) { started_ = now; }
    // The frame is ready at `now`. Learns what it cost since it started,
    // and returns when to show it: at once if it is ready on its tick or just after,
    // or else on the first tick still to come after the last one shown.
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
