/*
 * Checks when frames start and are shown relative to the screen's ticks, without real waiting: the
 * clock is a plain variable that the tests move by hand. Most tests drive the planner alone, in
 * the order plan, started, ready, and compare the times it gives with ticks counted from an
 * earlier frame. The last test puts the frame loop, its pacer and the wait in presentation on one
 * such clock, and compares the order and the times of the stages they log.
 */
#include "frames/DXTimer.h"
#include "frames/FrameSchedule.h"
#include "frames/VBlankWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Duration = FrameSchedule::Duration;
using TimePoint = FrameSchedule::TimePoint;

constexpr Duration Period = Duration(1s) / 60;  // as the schedule starts out, and as a 60 Hz screen has it
constexpr Duration Leeway = FrameSchedule::Leeway;

// Frames on a clock of the test's: each waits in the event loop for its planned
// start, costs some time, then sleeps to the tick it is shown on.
struct Loop {
    FrameSchedule Schedule;
    TimePoint Now = TimePoint{} + 10s;

    struct Frame {
        TimePoint Start;
        TimePoint Shown;
    };

    // `late`: how long after its planned start the event loop gets to it.
    Frame Run(Duration cost, Duration late = 0us)
    {
        // The schedule is told the real start, lateness included, so it can tell a frame that was
        // woken late from one that cost much.
        const TimePoint start = Schedule.PlanStart(Now) + late;
        Schedule.Started(start);
        // The planned start usually lies ahead of Now, and the cost counts from there. The max
        // keeps the clock from running backwards when the start is not ahead.
        Now = std::max(Now, start) + cost;
        const TimePoint shown = Schedule.Ready(Now);
        // Ready may name a moment that has already come, and then there is no sleep; otherwise the
        // clock jumps ahead to it, and the next Run plans from there.
        Now = std::max(Now, shown);
        return {start, shown};
    }
};

}  // namespace

TEST(FrameSchedule, CheapFramesStartOnTheirTicksAndCostlierOnesTheirMarginBefore)
{
    struct Case {
        const char* name;
        Duration cost;
        // Both are measured from the frame's own tick: the start before it, the showing after it.
        Duration startsEarly;
        Duration shownLate;
    };
    const Case cases[] = {
        {"cheap", 200us, 0us, 200us},
        {"as costly as the leeway", Leeway, 0us, Leeway},
        {"costlier", 3ms, 3ms - Leeway, Leeway},
    };
    for (const Case& c : cases) {
        // A fresh loop for each case, so that no cost learnt in one case moves the starts in the
        // next.
        Loop loop;
        const Loop::Frame first = loop.Run(c.cost);
        EXPECT_EQ(first.Shown - first.Start, c.cost) << c.name << ": nothing learnt yet, the first is shown when ready";
        for (int k = 1; k <= 5; ++k) {
            // The first frame's start is tick 0. A frame of 3 ms starts 3 ms less the leeway
            // before tick k, so it is ready, and shown, just the leeway after it. A frame of 200
            // µs starts on the tick and is shown 200 µs after it.
            const TimePoint tick = first.Start + k * Period;
            const Loop::Frame frame = loop.Run(c.cost);
            EXPECT_EQ(frame.Start, tick - c.startsEarly) << c.name << ", frame " << k;
            EXPECT_EQ(frame.Shown, tick + c.shownLate) << c.name << ", frame " << k;
        }
    }
}

TEST(FrameSchedule, FramesWithoutAHeadStartStartOnTheirTicksWhateverTheyCost)
{
    Loop loop;
    const TimePoint firstTick = loop.Run(3ms).Start;
    // Frames 1 and 2 teach the schedule the cost of 3 ms, so that there is a margin for the switch
    // below to hold back.
    for (int i = 0; i < 2; ++i)
        loop.Run(3ms);
    loop.Schedule.SetHeadStart(false);
    for (int k = 3; k <= 5; ++k) {
        const Loop::Frame frame = loop.Run(3ms);
        EXPECT_EQ(frame.Start, firstTick + k * Period) << "frame " << k;
        EXPECT_EQ(frame.Shown, frame.Start + 3ms) << "frame " << k << " needs no second wait";
    }
    loop.Schedule.SetHeadStart(true);
    // Frame 6 is early at once: the margin is still known after the frames that ran without it.
    const Loop::Frame early = loop.Run(3ms);
    EXPECT_EQ(early.Start, firstTick + 6 * Period - (3ms - Leeway)) << "its margin early again";
    EXPECT_EQ(early.Shown, firstTick + 6 * Period + Leeway);
}

// The turning point is half a period after the tick, about 8.33 ms at 60 Hz. Ready 1 µs before
// that, a frame is shown at once; ready exactly then, it waits for the following tick. Lateness
// and cost add up: woken 10 ms late and costing 200 µs, it is ready after 10.2 ms and has to wait.
TEST(FrameSchedule, ALateFrameIsShownAtOnceOrOnTheNextTickAndTheNextKeepsItsOwn)
{
    struct Case {
        const char* name;
        Duration cost;   // the frames before cost 200 µs, so this one starts on its tick
        Duration woken;  // how late the frame starts
        bool atOnce;
    };
    const Case cases[] = {
        {"a little too long", 2ms, 0us, true},
        {"just under half a period too long", Period / 2 - 1us, 0us, true},
        {"half a period too long", Period / 2, 0us, false},
        {"much too long", 10ms, 0us, false},
        {"woken a little late", 200us, 2ms, true},
        {"woken much too late", 200us, 10ms, false},
    };
    for (const Case& c : cases) {
        Loop loop;
        TimePoint lastTick;
        for (int i = 0; i < 3; ++i)
            lastTick = loop.Run(200us).Start;
        const Loop::Frame late = loop.Run(c.cost, c.woken);
        // The tick the frame counts for: its own when shown at once, the one after when put off.
        const TimePoint itsTick = c.atOnce ? lastTick + Period : lastTick + 2 * Period;
        EXPECT_EQ(late.Shown, c.atOnce ? late.Start + c.cost : itsTick) << c.name;
        EXPECT_EQ(loop.Schedule.Margin(), std::clamp(c.cost - Leeway, Duration::zero(), Period))
            << c.name << ": the margin learns what the frame cost, not how late it started";
        const Loop::Frame next = loop.Run(200us);
        // A range, as the margin differs by case: after a frame of 10 ms this one starts early, is
        // ready before its tick and waits for it, while with no margin it starts on the tick and
        // is shown 200 µs later.
        EXPECT_GE(next.Shown, itsTick + Period) << c.name << ": the next frame keeps to its tick";
        EXPECT_LE(next.Shown, itsTick + Period + Leeway) << c.name << ": the next frame keeps to its tick";
    }
}

TEST(FrameSchedule, MarginIsWhatTheLongestRecentFrameCostBeyondTheLeeway)
{
    struct Case {
        const char* name;
        std::vector<Duration> costs;
        Duration expected;
    };
    std::vector<Duration> spikeThenQuiet{3ms};
    // Just as many cheap frames as the schedule remembers, which is enough to push out the 3 ms
    // before them.
    spikeThenQuiet.insert(spikeThenQuiet.end(), FrameSchedule::RememberedFrames, 100us);
    const Case cases[] = {
        {"no frame yet", {}, 0us},
        {"cheap frames need none", {100us, 300us, Leeway}, 0us},
        {"the longest counts", {100us, 3ms, 2ms}, 3ms - Leeway},
        {"a spike is forgotten", spikeThenQuiet, 0us},
        {"never more than a period", {20ms}, Period},
    };
    for (const Case& c : cases) {
        Loop loop;
        for (Duration cost : c.costs)
            loop.Run(cost);
        EXPECT_EQ(loop.Schedule.Margin(), c.expected) << c.name;
    }
}

TEST(FrameSchedule, FramesCostingMoreThanAPeriodFollowEachOtherOnOrJustAfterTicks)
{
    Loop loop;
    const TimePoint first = loop.Run(20ms).Shown;
    TimePoint last = first;
    for (int i = 0; i < 6; ++i) {
        const Loop::Frame frame = loop.Run(20ms);
        EXPECT_EQ(frame.Start, last) << "frame " << i << " starts as soon as the last one is shown";
        // The remainder is how far beyond a whole number of periods after the first showing this
        // one comes.
        EXPECT_LT((frame.Shown - first) % Period, Period / 2) << "frame " << i << " is nearer its tick than the next";
        last = frame.Shown;
    }
}

TEST(FrameSchedule, AfterAPauseTheFramesReturnToTheTicks)
{
    Loop loop;
    const Loop::Frame first = loop.Run(200us);
    loop.Now += 1234567us;  // another application was active meanwhile
    // The pause ends between ticks: this frame starts 1,234,767 µs after the first tick, about
    // 74.1 periods, so the tick it is shown on is the 75th, at about 1,250,000 µs.
    const Loop::Frame back = loop.Run(200us);
    EXPECT_EQ(back.Start, first.Shown + 1234567us) << "it starts at once";
    EXPECT_EQ((back.Shown - first.Start) % Period, Duration::zero()) << "on a tick";
    EXPECT_LT(back.Shown - back.Start, Period);
}

TEST(FrameSchedule, ANewRefreshRateGoesOnFromTheLastTick)
{
    Loop loop;
    loop.Run(200us);
    const TimePoint last = loop.Run(200us).Shown;
    loop.Schedule.SetPeriod(8333us);
    // Both frames are shown 200 µs after their ticks, so the showings are exactly one new period
    // apart.
    EXPECT_EQ(loop.Run(200us).Shown, last + 8333us);
}

// The frame loop, the planner it asks and the wait in presentation together,
// on a clock of the test's: the order of one frame's stages and their times.
namespace {

// Notes what the frame loop asks of the wait in presentation, and when.
class NotingPacer : public FramePacer {
public:
    NotingPacer(VBlankWait& vblank, std::vector<std::pair<std::string, TimePoint>>& stages, const TimePoint& now)
        : vblank_(vblank), stages_(stages), now_(now)
    {
    }
    TimePoint NextFrameStart() override
    {
        // Notes the planned time, which may lie ahead of the clock; the other stages are noted at
        // the time they happen.
        stages_.emplace_back("planned", vblank_.NextFrameStart());
        return stages_.back().second;
    }
    void FrameStarted() override
    {
        stages_.emplace_back("started", now_);
        vblank_.FrameStarted();
    }

private:
    VBlankWait& vblank_;
    std::vector<std::pair<std::string, TimePoint>>& stages_;
    // A reference to the test's clock, so that it gives the time as it stands at the call.
    const TimePoint& now_;
};

}  // namespace

TEST(FrameLoop, EachFrameReadsAtItsStartAndIsShownOnItsTick)
{
    TimePoint now = TimePoint{} + 10s;
    // Sleeping is moving the clock to the wanted time, or not at all if that has passed.
    VBlankWait vblank([&] { return now; }, [&](TimePoint until) { now = std::max(now, until); });
    // The timer's own millisecond clock stands still, since the lag it would report is ignored
    // here.
    TDXTimer frames(nullptr, [] { return std::uint32_t{0}; });
    std::vector<std::pair<std::string, TimePoint>> stages;
    NotingPacer pacer(vblank, stages, now);
    frames.SetPacer(&pacer);
    frames.SetOnTimer([&](std::int32_t) {
        stages.emplace_back("read", now);
        now += 300us;  // the step of the world and composing
        stages.emplace_back("composed", now);
        vblank.Wait(60.0);
        stages.emplace_back("shown", now);
    });
    frames.ApplicationActivated(true);
    // Switching on already asks the pacer for the first start, so a planned stage is in the list
    // before the loop below reads its last entry.
    frames.SetEnabled(true);
    for (int i = 0; i < 3; ++i) {
        now = stages.back().second;  // the event loop handles events until the planned start
        frames.DoIdle();
    }

    std::vector<std::string> order;
    for (const auto& stage : stages)
        order.push_back(stage.first);
    const std::vector<std::string> frame{"planned", "started", "read", "composed", "shown"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i)
        expected.insert(expected.end(), frame.begin(), frame.end());
    // The third frame has asked for the start of a fourth, which makes 16 stages: one planned on
    // switching on, then five for each DoIdle.
    expected.push_back("planned");
    EXPECT_EQ(order, expected);
    const TimePoint firstShown = stages[4].second;
    for (std::size_t i = 1; i < 3; ++i) {
        // Five stages to a frame: at is its planned one, at + 2 its reading and at + 4 its
        // showing.
        const std::size_t at = frame.size() * i;
        const TimePoint shown = stages[at + 4].second;
        EXPECT_EQ(shown, firstShown + static_cast<int>(i) * Period) << "frame " << i << " is shown on its tick";
        EXPECT_EQ(stages[at + 2].second, stages[at].second) << "frame " << i << " reads as it was planned to start";
        EXPECT_EQ(shown - stages[at + 2].second, 300us) << "frame " << i << " starts on its tick, and is shown when ready";
    }
}
