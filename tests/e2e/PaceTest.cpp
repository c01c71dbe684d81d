// Movement is counted per frame and rescaled from the measured frame rate: at the
// 60 Hz of the X server the steering step becomes 8 pixels per frame once the
// first measurement is in, instead of the 5 meant for 100 frames per second.
#include "PlayThrough.h"
#include "harness/Scene.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr auto ClampTimeout = 15s;
// Crossings are tried until one can be judged: a busy machine may spoil several.
constexpr auto JudgedCrossingTimeout = 40s;
constexpr int SteerAt60 = 8;
// Across the road and back to the verge: 540 pixels at 8 a frame is 68 frames.
constexpr double CrossingSecondsAt60 = 68.0 / 60.0;
constexpr double CrossingTolerance = 0.15;
// Frames between the first and the last sighting on the way, of some 67: enough to tell the step.
constexpr std::size_t SightedFramesAtLeast = 30;
// The game measures its rate over a second of frames and sets the steps from it every half
// second: the step of a crossing comes from frames shown up to some 1.5 s before it began.
constexpr Time StepComesFromMs = 2000;
// A second with one tick missed still measures 59 frames, which keeps the step at 8.
constexpr std::size_t MissedTicksAtMost = 1;

// Ticks that went without a frame between the first and the last of these frames.
std::size_t MissedTicks(const std::vector<Time>& times, std::size_t first, std::size_t last, double refreshHz)
{
    const double period = 1000.0 / refreshHz;
    std::size_t missed = 0;
    for (std::size_t i = first + 1; i <= last; ++i) {
        const auto ticks = static_cast<long>(std::lround(static_cast<double>(times[i] - times[i - 1]) / period));
        missed += ticks > 1 ? static_cast<std::size_t>(ticks - 1) : 0;
    }
    return missed;
}

}  // namespace

class PaceAt60Hz : public PlayThrough {
protected:
    // One crossing from the left clamp to the right. A dog run over on the way, or one under
    // the handlebars, can hide where they are in some frames: those are passed over, and so
    // is a picture read while a frame came, since which frame it shows is not known.
    std::vector<Sighting> CrossToTheRight()
    {
        std::vector<Sighting> onTheWay;
        {
            HeldKey left(Keys(), XK_Left);
            EXPECT_TRUE(WaitUntil([&] { return Handlebars() == LeftmostBikeX; }, ClampTimeout))
                << "the handlebars do not reach the left clamp; last seen at " << testing::PrintToString(Handlebars());
        }
        if (HasFailure())
            return onTheWay;
        HeldKey right(Keys(), XK_Right);
        std::optional<int> bikeX;
        const bool across = WaitUntil(
            [&] {
                Server().CatchUp();
                const std::size_t frame = TheGame().Frames();
                const QImage picture = TheGame().LogicalPicture();
                Server().CatchUp();
                bikeX = BikeX(picture);
                if (bikeX && TheGame().Frames() == frame && *bikeX != LeftmostBikeX && *bikeX != RightmostBikeX)
                    onTheWay.push_back({*bikeX, frame});
                return bikeX == RightmostBikeX;
            },
            ClampTimeout);
        EXPECT_TRUE(across) << "the handlebars do not reach the right clamp; last seen at "
                            << testing::PrintToString(bikeX);
        return onTheWay;
    }
};

TEST_F(PaceAt60Hz, HandlebarsCrossTheRoadAtTheRateOfTheTable)
{
    StartGame();
    Keys().Tap(XK_n, {XK_Control_L});
    const double refresh = Server().RefreshRate();
    ASSERT_GT(refresh, 0.0);

    // A crossing is judged only where every frame from the second its step was measured
    // over to its end kept to the refresh: a machine that held frames back lowers the rate
    // the game measures, and the game then rightly takes longer steps.
    std::vector<Sighting> judged;
    int tries = 0;
    std::size_t mostSighted = 0;
    std::size_t fewestMissed = std::numeric_limits<std::size_t>::max();
    const auto deadline = std::chrono::steady_clock::now() + JudgedCrossingTimeout;
    while (judged.empty() && std::chrono::steady_clock::now() < deadline) {
        ++tries;
        const std::vector<Sighting> onTheWay = CrossToTheRight();
        ASSERT_FALSE(HasFailure());
        if (onTheWay.empty())
            continue;
        const std::size_t sighted = onTheWay.back().frame - onTheWay.front().frame;
        mostSighted = std::max(mostSighted, sighted);
        if (sighted < SightedFramesAtLeast)
            continue;
        // The frames from the one shown StepComesFromMs before the first sighting, if the game showed any then.
        const std::vector<Time> times = TheGame().FrameTimes();
        const Time firstSighted = times[onTheWay.front().frame - 1];
        if (firstSighted < StepComesFromMs)
            continue;
        const auto after = std::upper_bound(times.begin(), times.end(), firstSighted - StepComesFromMs);
        if (after == times.begin())
            continue;
        const auto first = static_cast<std::size_t>(after - times.begin()) - 1;
        const std::size_t missed = MissedTicks(times, first, onTheWay.back().frame - 1, refresh);
        fewestMissed = std::min(fewestMissed, missed);
        if (missed <= MissedTicksAtMost)
            judged = onTheWay;
    }
    RecordProperty("crossings_tried", std::to_string(tries));
    ASSERT_FALSE(judged.empty()) << "in " << tries << " crossings no frames kept to the refresh long enough to judge one: "
                                 << "the most frames between sightings on the way were " << mostSighted
                                 << " (at least " << SightedFramesAtLeast << " needed), the fewest ticks missed "
                                 << (fewestMissed == std::numeric_limits<std::size_t>::max() ? std::string("not known") : std::to_string(fewestMissed))
                                 << " (at most " << MissedTicksAtMost << ")";

    const Sighting& first = judged.front();
    const Sighting& last = judged.back();
    const double perFrame
        = static_cast<double>(last.bikeX - first.bikeX) / static_cast<double>(last.frame - first.frame);
    EXPECT_NEAR(perFrame, SteerAt60, 1.0) << "pixels per frame while steering";
    RecordProperty("pixels_per_frame", std::to_string(perFrame));

    // Frames a busy machine held back do not move the handlebars either, so the pace
    // is that of the frames while they keep to the refresh.
    const std::vector<Time>& times = TheGame().FrameTimes();
    const FramePacing pacing = MeasurePacing(
        std::vector<Time>(times.begin() + static_cast<std::ptrdiff_t>(first.frame) - 1,
                          times.begin() + static_cast<std::ptrdiff_t>(last.frame)),
        refresh);
    const double crossing = (RightmostBikeX - LeftmostBikeX) / perFrame / pacing.steadyHz;
    RecordProperty("crossing_seconds", std::to_string(crossing));
    EXPECT_NEAR(crossing, CrossingSecondsAt60, CrossingTolerance)
        << "seconds to steer across at " << perFrame << " pixels a frame and " << pacing.steadyHz
        << " frames a second; " << pacing.late << " frames missed their tick";
}
