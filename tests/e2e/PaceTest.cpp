// Movement is counted per frame and rescaled from the measured frame rate: at the
// 60 Hz of the X server the steering step becomes 8 pixels per frame once the
// first measurement is in, instead of the 5 meant for 100 frames per second.
#include "PlayThrough.h"
#include "Scene.h"

#include <X11/keysym.h>

#include <vector>

namespace {

// The first rate is measured a second after the first frame, and the steps follow
// at the next tick of the pace timer, at most half a second later, or a little
// more on a busy machine.
constexpr auto MeasurementIn = 2500ms;
constexpr auto ClampTimeout = 3000ms;
constexpr int SteerAt60 = 8;
// Across the road and back to the verge: 540 pixels at 8 a frame is 68 frames.
constexpr double CrossingSecondsAt60 = 68.0 / 60.0;
constexpr double CrossingTolerance = 0.15;
// Frames between the first and the last sighting on the way, of some 67: enough to tell the step.
constexpr std::size_t SightedFramesAtLeast = 30;

}  // namespace

class PaceAt60Hz : public PlayThrough {};

TEST_F(PaceAt60Hz, HandlebarsCrossTheRoadAtTheRateOfTheTable)
{
    StartGame();
    Keys().Tap(XK_n, {XK_Control_L});
    Wait(MeasurementIn);
    {
        HeldKey left(Keys(), XK_Left);
        ASSERT_TRUE(WaitUntil([&] { return Handlebars() == LeftmostBikeX; }, ClampTimeout));
    }

    // A dog run over on the way, or one under the handlebars, can hide where they are
    // in some frames: those are passed over, and the step is read from the others.
    std::vector<Sighting> onTheWay;
    const auto start = std::chrono::steady_clock::now();
    {
        HeldKey right(Keys(), XK_Right);
        std::optional<Sighting> seen;
        const bool across = WaitUntil(
            [&] {
                seen = SightHandlebars();
                if (seen && seen->bikeX != LeftmostBikeX && seen->bikeX != RightmostBikeX)
                    onTheWay.push_back(*seen);
                return seen && seen->bikeX == RightmostBikeX;
            },
            ClampTimeout);
        ASSERT_TRUE(across) << "the handlebars do not reach the right clamp; last seen at "
                            << testing::PrintToString(Handlebars());
    }
    const std::chrono::duration<double> onTheClock = std::chrono::steady_clock::now() - start;
    RecordProperty("crossing_seconds_on_the_clock", std::to_string(onTheClock.count()));
    ASSERT_FALSE(onTheWay.empty()) << "the handlebars were never seen on their way across";
    const Sighting& first = onTheWay.front();
    const Sighting& last = onTheWay.back();
    ASSERT_GE(last.frame - first.frame, SightedFramesAtLeast)
        << "the handlebars were seen on their way in " << onTheWay.size() << " pictures only";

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
        Server().RefreshRate());
    const double crossing = (RightmostBikeX - LeftmostBikeX) / perFrame / pacing.steadyHz;
    RecordProperty("crossing_seconds", std::to_string(crossing));
    EXPECT_NEAR(crossing, CrossingSecondsAt60, CrossingTolerance)
        << "seconds to steer across at " << perFrame << " pixels a frame and " << pacing.steadyHz
        << " frames a second; " << pacing.late << " frames missed their tick";
}
