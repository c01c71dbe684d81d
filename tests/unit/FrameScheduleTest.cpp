#include "display/DXTimer.h"
#include "display/FrameSchedule.h"
#include "display/VBlank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Duration = FrameSchedule::Duration;
using TimePoint = FrameSchedule::TimePoint;

constexpr Duration Period = Duration(1s) / 60;  // as the schedule starts out, and as a 60 Hz screen has it
constexpr Duration Allowance = FrameSchedule::Allowance;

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
        const TimePoint start = Schedule.PlanStart(Now) + late;
        Now = std::max(Now, start) + cost;
        const TimePoint shown = Schedule.Ready(Now);
        Now = std::max(Now, shown);
        return {start, shown};
    }
};

}  // namespace

TEST(FrameSchedule, FramesStartTheirMarginBeforeTheirTicks)
{
    Loop loop;
    const Loop::Frame first = loop.Run(200us);
    EXPECT_EQ(first.Shown - first.Start, Allowance) << "nothing learnt yet: the first tick is the allowance away";
    for (int k = 1; k <= 5; ++k) {
        const Loop::Frame frame = loop.Run(200us);
        EXPECT_EQ(frame.Shown, first.Shown + k * Period) << "frame " << k;
        EXPECT_EQ(frame.Shown - frame.Start, 200us + Allowance) << "frame " << k;
    }
}

TEST(FrameSchedule, ALateFrameIsShownAtOnceOrOnTheNextTickAndTheNextKeepsItsOwn)
{
    struct Case {
        const char* name;
        Duration cost;  // the margin is 700 µs when it starts
        bool atOnce;
    };
    const Case cases[] = {
        {"a little late", 2ms, true},
        {"just under a quarter period late", 700us + Period / 4 - 1us, true},
        {"a quarter period late", 700us + Period / 4, false},
        {"much later", 10ms, false},
    };
    for (const Case& c : cases) {
        Loop loop;
        TimePoint last;
        for (int i = 0; i < 3; ++i)
            last = loop.Run(200us).Shown;
        const Loop::Frame late = loop.Run(c.cost);
        const TimePoint itsTick = c.atOnce ? last + Period : last + 2 * Period;
        EXPECT_EQ(late.Shown, c.atOnce ? late.Start + c.cost : itsTick) << c.name;
        const Loop::Frame next = loop.Run(200us);
        EXPECT_EQ(next.Shown, itsTick + Period) << c.name << ": the next frame keeps to its tick";
        EXPECT_EQ(next.Shown - next.Start, c.cost + Allowance) << c.name << ": the long frame is remembered in the margin";
    }
}

TEST(FrameSchedule, MarginIsTheLongestRecentCostPlusTheAllowance)
{
    struct Case {
        const char* name;
        std::vector<Duration> costs;
        Duration expected;
    };
    std::vector<Duration> spikeThenQuiet{3ms};
    spikeThenQuiet.insert(spikeThenQuiet.end(), FrameSchedule::RememberedFrames, 100us);
    const Case cases[] = {
        {"no frame yet", {}, Allowance},
        {"the longest counts", {100us, 300us, 200us}, 300us + Allowance},
        {"a spike is forgotten", spikeThenQuiet, 100us + Allowance},
        {"never more than a period", {20ms}, Period},
    };
    for (const Case& c : cases) {
        Loop loop;
        for (Duration cost : c.costs)
            loop.Run(cost);
        EXPECT_EQ(loop.Schedule.Margin(), c.expected) << c.name;
    }
}

TEST(FrameSchedule, ALateStartCountsIntoTheCost)
{
    Loop loop;
    loop.Run(100us, 900us);
    EXPECT_EQ(loop.Schedule.Margin(), 1000us + Allowance);
}

TEST(FrameSchedule, FramesCostingMoreThanAPeriodFollowEachOtherOnOrJustAfterTicks)
{
    Loop loop;
    const TimePoint first = loop.Run(20ms).Shown;
    TimePoint last = first;
    for (int i = 0; i < 6; ++i) {
        const Loop::Frame frame = loop.Run(20ms);
        EXPECT_EQ(frame.Start, last) << "frame " << i << " starts as soon as the last one is shown";
        EXPECT_LT((frame.Shown - first) % Period, Period / FrameSchedule::LateShownAtOnce) << "frame " << i;
        last = frame.Shown;
    }
}

TEST(FrameSchedule, AfterAPauseTheFramesReturnToTheTicks)
{
    Loop loop;
    const TimePoint first = loop.Run(200us).Shown;
    loop.Now += 1234567us;  // another application was active meanwhile
    const Loop::Frame back = loop.Run(200us);
    EXPECT_EQ(back.Start, first + 1234567us) << "it starts at once";
    EXPECT_EQ((back.Shown - first) % Period, Duration::zero());
    EXPECT_LT(back.Shown - back.Start, Period);
}

TEST(FrameSchedule, ANewRefreshRateGoesOnFromTheLastTick)
{
    Loop loop;
    loop.Run(200us);
    const TimePoint last = loop.Run(200us).Shown;
    loop.Schedule.SetPeriod(8333us);
    EXPECT_EQ(loop.Run(200us).Shown, last + 8333us);
}

// The frame loop, the planner it asks and the wait in presentation together,
// on a clock of the test's: the order of one frame's stages and their times.
TEST(FrameLoop, EachFrameReadsAtItsStartAndIsShownOnItsTick)
{
    TimePoint now = TimePoint{} + 10s;
    VBlankWait vblank([&] { return now; }, [&](TimePoint until) { now = std::max(now, until); });
    TDXTimer frames(nullptr, [] { return std::uint32_t{0}; });
    std::vector<std::pair<std::string, TimePoint>> stages;
    frames.SetPlanner([&] {
        stages.emplace_back("planned", vblank.NextFrameStart());
        return stages.back().second;
    });
    frames.SetOnTimer([&](std::int32_t) {
        stages.emplace_back("read", now);
        now += 300us;  // the step of the world and composing
        stages.emplace_back("composed", now);
        vblank.Wait(60.0);
        stages.emplace_back("shown", now);
    });
    frames.ApplicationActivated(true);
    frames.SetEnabled(true);
    for (int i = 0; i < 3; ++i) {
        now = stages.back().second;  // the event loop handles events until the planned start
        frames.DoIdle();
    }

    std::vector<std::string> order;
    for (const auto& stage : stages)
        order.push_back(stage.first);
    EXPECT_EQ(order, (std::vector<std::string>{"planned", "read", "composed", "shown", "planned", "read", "composed",
                                               "shown", "planned", "read", "composed", "shown", "planned"}));
    const TimePoint firstShown = stages[3].second;
    for (std::size_t frame = 1; frame < 3; ++frame) {
        const std::size_t at = 4 * frame;
        const TimePoint shown = stages[at + 3].second;
        EXPECT_EQ(shown, firstShown + static_cast<int>(frame) * Period) << "frame " << frame << " is shown on its tick";
        EXPECT_EQ(stages[at + 1].second, stages[at].second) << "frame " << frame << " reads as it starts";
        EXPECT_EQ(shown - stages[at + 1].second, 300us + Allowance) << "frame " << frame << " starts its margin early";
    }
}
