// Movement is counted per frame and rescaled from the measured frame rate: at the
// 60 Hz of the X server the steering step becomes 8 pixels per frame once the
// first measurement is in, instead of the 5 meant for 100 frames per second.
#include "PlayThrough.h"
#include "Scene.h"

#include <X11/keysym.h>

#include <limits>

namespace {

// The first rate is measured a second after the first frame, and the steps follow
// at the next tick of the pace timer, at most half a second later.
constexpr auto MeasurementIn = 1800ms;
constexpr auto ClampTimeout = 3000ms;
constexpr int SteerAt60 = 8;
// Across the road and back to the verge: 540 pixels at 8 a frame is 68 frames.
constexpr double CrossingSecondsAt60 = 68.0 / 60.0;
constexpr double CrossingTolerance = 0.15;

}  // namespace

class PaceAt60Hz : public PlayThrough {
protected:
    std::optional<int> Handlebars() { return BikeX(TheGame().Picture()); }
};

TEST_F(PaceAt60Hz, HandlebarsCrossTheRoadAtTheRateOfTheTable)
{
    StartGame();
    Keys().Tap(XK_n, {XK_Control_L});
    Wait(MeasurementIn);
    {
        HeldKey left(Keys(), XK_Left);
        ASSERT_TRUE(WaitUntil([&] { return Handlebars() == LeftmostBikeX; }, ClampTimeout));
    }

    const std::size_t framesBefore = TheGame().Frames();
    const auto start = std::chrono::steady_clock::now();
    std::optional<int> lastSeen;
    {
        HeldKey right(Keys(), XK_Right);
        // A step of the crossing, read between two frames, tells the step size.
        ASSERT_TRUE(WaitUntil([&] { return Handlebars() > LeftmostBikeX; }, ClampTimeout));
        const std::size_t firstFrames = TheGame().Frames();
        const int firstX = Handlebars().value_or(LeftmostBikeX);
        ASSERT_TRUE(WaitUntil([&] { return Handlebars() >= 300; }, ClampTimeout));
        const double perFrame = static_cast<double>(Handlebars().value_or(firstX) - firstX)
            / static_cast<double>(TheGame().Frames() - firstFrames);
        EXPECT_NEAR(perFrame, SteerAt60, 1.0) << "pixels per frame while steering";
        RecordProperty("pixels_per_frame", std::to_string(perFrame));
        ASSERT_TRUE(WaitUntil([&] { return Handlebars() == RightmostBikeX; }, ClampTimeout));
        lastSeen = Handlebars();
    }
    const std::chrono::duration<double> crossing = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(lastSeen, RightmostBikeX);
    RecordProperty("crossing_seconds", std::to_string(crossing.count()));
    EXPECT_NEAR(crossing.count(), CrossingSecondsAt60, CrossingTolerance)
        << "seconds to steer across, over " << TheGame().Frames() - framesBefore << " frames";
}
