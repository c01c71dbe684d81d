/*
 * Checks the frame timer on a millisecond clock set by hand: the rate it measures over windows of
 * at least a second, the lag it passes to its callback, when it is attached, and when it asks its
 * pacer for the next start. The tests set a time, let the timer idle once and look at what was
 * reported. The callback has to be set and the timer switched on before frames count, which the
 * helper does as it is made.
 */
#include "frames/DXTimer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace {

// A frame timer on a clock the test sets, switched on while the application is active.
struct Timer {
    std::uint32_t Now = 0;
    // The lambda reads Now through this, so Now is declared first and a Timer has to stay where it
    // was made.
    TDXTimer Frames{nullptr, [this] { return Now; }};
    std::vector<std::int32_t> Lags;

    explicit Timer(std::uint32_t start = 0) : Now(start)
    {
        Frames.SetOnTimer([this](std::int32_t lag) { Lags.push_back(lag); });
        Frames.ApplicationActivated(true);
        Frames.SetEnabled(true);
    }

    void FrameAt(std::uint32_t time)
    {
        Now = time;
        Frames.DoIdle();
    }
};

}  // namespace

// Frames at 16, 32 and so on to 992 make 62, and the window is still open. The one at 1000 is the
// 63rd and closes it: 63 frames in 1000 ms.
TEST(FrameTimer, RateIsZeroUntilTheFirstWindowCloses)
{
    Timer timer;
    for (std::uint32_t t = 16; t < 1000; t += 16)
        timer.FrameAt(t);
    EXPECT_EQ(timer.Frames.MeasuredFps(), 0);
    timer.FrameAt(1000);
    EXPECT_EQ(timer.Frames.MeasuredFps(), 63);
}

TEST(FrameTimer, WindowCountsItsFramesAndScalesByItsLength)
{
    Timer timer;
    for (std::uint32_t i = 1; i <= 60; ++i)
        timer.FrameAt(i * 16);
    timer.FrameAt(1005);  // 61 frames in 1005 ms: 60.7 per second
    EXPECT_EQ(timer.Frames.MeasuredFps(), 61);
}

// Over 2000 ms the rate is half the number of frames: 1 gives 0.5 and rounds to 0, 3 gives 1.5 and
// rounds to 2, 121 gives 60.5 and rounds to 60. Rounding halves up would give 1, 2 and 61.
TEST(FrameTimer, ExactHalvesRoundToEven)
{
    struct Case {
        std::uint32_t frames, span;
        std::int32_t expected;
    };
    const Case cases[] = {{1, 2000, 0}, {3, 2000, 2}, {5, 2000, 2}, {7, 2000, 4}, {121, 2000, 60}, {123, 2000, 62}};
    for (const Case& c : cases) {
        Timer timer;
        // The frames before the last come 1 ms apart, well inside the first second, so that only
        // the one at 2000 closes the window.
        for (std::uint32_t i = 1; i < c.frames; ++i)
            timer.FrameAt(i);
        timer.FrameAt(c.span);
        EXPECT_EQ(timer.Frames.MeasuredFps(), c.expected) << c.frames << " frames in " << c.span << " ms";
    }
}

// The clock starts 512 ms before it wraps: frame 25 is at 500 ms, frame 26 at 520 ms reads 8.
// Unsigned differences still give 20 ms between them, and 1000 ms for the window of 50 frames.
TEST(FrameTimer, ClockWrapsAroundWithoutAGlitch)
{
    Timer timer(0xFFFFFE00U);
    for (std::uint32_t i = 1; i <= 50; ++i)
        timer.FrameAt(0xFFFFFE00U + i * 20);  // crosses zero half way
    EXPECT_EQ(timer.Frames.MeasuredFps(), 50);
    EXPECT_EQ(timer.Lags.back(), 20);
}

// The first frame comes 0 ms after the start and is still given a lag of 1; after it come 517 -
// 500 = 17 and 1517 - 517 = 1000.
TEST(FrameTimer, LagCountIsTheTimeSinceTheLastFrame)
{
    Timer timer(500);
    timer.FrameAt(500);
    timer.FrameAt(517);
    timer.FrameAt(1517);
    EXPECT_EQ(timer.Lags, (std::vector<std::int32_t>{1, 17, 1000}));
}

// With an interval of 10 ms the frame at 5 is too early. At 25 the lag is 25 / 10, cut to 2. At 30
// only 5 ms have passed since then, so there is no frame: the remainder of 5 is not carried over.
TEST(FrameTimer, IntervalSpacesFramesAndScalesTheLag)
{
    Timer timer;
    timer.Frames.SetInterval(10);
    timer.FrameAt(5);
    timer.FrameAt(25);
    timer.FrameAt(30);
    EXPECT_EQ(timer.Lags, (std::vector<std::int32_t>{2}));
}

TEST(FrameTimer, AttachesOnlyWhileOnAndTheApplicationIsActive)
{
    std::uint32_t now = 0;
    TDXTimer frames(nullptr, [&] { return now; });
    EXPECT_FALSE(frames.Attached());

    frames.SetEnabled(true);  // switched on while another application is active
    EXPECT_TRUE(frames.Enabled());
    EXPECT_FALSE(frames.Attached());

    frames.ApplicationActivated(true);
    EXPECT_TRUE(frames.Attached());
    frames.ApplicationActivated(false);
    EXPECT_FALSE(frames.Attached());

    // The application is still inactive here, so only the lifted condition lets the timer attach
    // when switched on again.
    frames.SetActiveOnly(false);
    frames.SetEnabled(false);
    frames.SetEnabled(true);
    EXPECT_TRUE(frames.Attached());
    frames.SetEnabled(false);
    EXPECT_FALSE(frames.Attached());
}

TEST(FrameTimer, SwitchingOnAgainWhileOnChangesNothing)
{
    Timer timer;
    timer.FrameAt(400);
    timer.Now = 900;
    timer.Frames.SetEnabled(true);
    timer.FrameAt(1000);
    EXPECT_EQ(timer.Frames.MeasuredFps(), 2);  // the window still began at 0
    // 1000 - 400: the time of the last frame was not moved to 900 either.
    EXPECT_EQ(timer.Lags.back(), 600);
}

// The 30 frames from before the switch stay counted, while the window starts anew at 5000. It
// closes at 6000 with 30 + 10 frames in 1000 ms, hence 40. The lag is 100 and leaves out the time
// away.
TEST(FrameTimer, ReactivationStartsANewWindowButKeepsTheCount)
{
    Timer timer;
    for (std::uint32_t i = 1; i <= 30; ++i)
        timer.FrameAt(i * 10);  // 30 frames, then another application takes over
    timer.Frames.ApplicationActivated(false);
    timer.Now = 5000;
    timer.Frames.ApplicationActivated(true);
    EXPECT_EQ(timer.Frames.MeasuredFps(), 0);
    for (std::uint32_t i = 1; i <= 10; ++i)
        timer.FrameAt(5000 + i * 100);  // 10 more in the second after coming back
    EXPECT_EQ(timer.Frames.MeasuredFps(), 40);
    EXPECT_EQ(timer.Lags.back(), 100);
}

namespace {

// Counts what the frame loop asks and tells; every frame may start at once.
struct CountingPacer : FramePacer {
    int Asked = 0;
    int Told = 0;
    TimePoint NextFrameStart() override
    {
        ++Asked;
        return std::chrono::steady_clock::now();
    }
    void FrameStarted() override { ++Told; }
};

}  // namespace

// The steps run in order on one timer, each from the state the one before left: the release needs
// the hold, and switching on needs the switching off. Only the rise of the counters during a step
// is compared, so earlier calls do not matter.
TEST(FrameTimer, AsksItsPacerAfterEachFrameAndWhenFramesResume)
{
    CountingPacer pacer;
    Timer timer;
    // Declared after the timer, so that a hold still in place goes before the timer it holds.
    std::optional<FrameHold> hold;
    struct Step {
        const char* name;
        std::function<void(TDXTimer&)> act;
        bool asks;
        bool starts;
    };
    const Step steps[] = {
        {"a frame", [](TDXTimer& t) { t.DoIdle(); }, true, true},
        {"a hold", [&](TDXTimer& t) { hold.emplace(t); }, false, false},
        {"the release", [&](TDXTimer&) { hold.reset(); }, true, false},
        {"another application", [](TDXTimer& t) { t.ApplicationActivated(false); }, false, false},
        {"back again", [](TDXTimer& t) { t.ApplicationActivated(true); }, true, false},
        {"switched off", [](TDXTimer& t) { t.SetEnabled(false); }, false, false},
        {"switched on", [](TDXTimer& t) { t.SetEnabled(true); }, true, false},
    };
    timer.Frames.SetPacer(&pacer);
    for (const Step& step : steps) {
        const int asked = pacer.Asked;
        const int told = pacer.Told;
        step.act(timer.Frames);
        EXPECT_EQ(pacer.Asked > asked, step.asks) << step.name;
        EXPECT_EQ(pacer.Told > told, step.starts) << step.name;
    }
}
