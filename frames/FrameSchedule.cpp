#include "frames/FrameSchedule.h"

#include <algorithm>

void FrameSchedule::SetPeriod(Duration period)
{
    if (period <= Duration::zero() || period == period_)
        return;
    period_ = period;
    if (lastShown_)
        anchor_ = lastShown_;
}

FrameSchedule::Duration FrameSchedule::Margin() const
{
    // Never more than a period: a frame that costs more still starts no earlier than the last one was shown.
    const Duration longest = *std::max_element(costs_.begin(), costs_.end());
    return std::clamp(longest - Leeway, Duration::zero(), period_);
}

FrameSchedule::TimePoint FrameSchedule::TickAtOrAfter(TimePoint time) const
{
    if (time <= *anchor_)
        return *anchor_;
    const auto periods = (time - *anchor_ + period_ - Duration(1)) / period_;
    return *anchor_ + periods * period_;
}

FrameSchedule::TimePoint FrameSchedule::PlanStart(TimePoint now)
{
    if (!anchor_) {
        // The first frame starts at once, its margin ahead of the first tick.
        anchor_ = now + Margin();
        return now;
    }
    const TimePoint tick = lastShown_ ? *lastShown_ + period_ : TickAtOrAfter(now);
    return std::max(now, headStart_ ? tick - Margin() : tick);
}

FrameSchedule::TimePoint FrameSchedule::Ready(TimePoint now)
{
    if (!anchor_)
        anchor_ = now;
    if (started_) {
        costs_[nextCost_] = std::max(now - *started_, Duration::zero());
        nextCost_ = (nextCost_ + 1) % costs_.size();
        started_.reset();
    }
    // The first frame is meant for the first tick.
    const TimePoint meant = lastShown_ ? *lastShown_ + period_ : *anchor_;
    // On its tick or a little after, it is shown at once: a whole period later would be
    // a frame lost. It still counts as shown on its tick, so the next frame keeps to its own.
    if (now >= meant && now - meant < period_ / 2) {
        lastShown_ = meant;
        return now;
    }
    lastShown_ = std::max(TickAtOrAfter(now), meant);
    return *lastShown_;
}
