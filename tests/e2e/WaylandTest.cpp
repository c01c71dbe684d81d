// The same game as a Wayland client: weston shows it inside the private X
// server, and the player's round goes as it does on X11.
#include "Autopilot.h"
#include "PlayThrough.h"
#include "Scene.h"

#include <X11/keysym.h>

#include <limits>

namespace {

constexpr auto ClampTimeout = 3000ms;
constexpr auto ExitTimeout = 3000ms;
constexpr auto HitTimeout = 12000ms;

struct Clamp {
    const char* side;
    KeySym key;
    int bikeX;
};
constexpr Clamp Clamps[] = {{"right", XK_Right, RightmostBikeX}, {"left", XK_Left, LeftmostBikeX}};

}  // namespace

class Wayland : public PlayThrough {
protected:
    bool OnWayland() const override { return true; }
    std::optional<int> Handlebars() { return BikeX(TheGame().Picture()); }
};

TEST_F(Wayland, PlaysFromTheStartSceneThroughSteeringToCtrlQ)
{
    Game& game = StartGame();
    const QImage start = game.Picture();
    EXPECT_EQ(RoadMovedSinceReset(start, 0), 0) << "dashes or posts are not at their start positions";
    EXPECT_EQ(BikeX(start), StartBikeX) << "the handlebars do not stand at x 250";
    EXPECT_TRUE(StandsStill()) << "the start scene moves before a new game";

    Keys().Tap(XK_n, {XK_Control_L});
    EXPECT_TRUE(Moves()) << "Ctrl+N does not start the game";
    for (const Clamp& clamp : Clamps) {
        HeldKey held(Keys(), clamp.key);
        EXPECT_TRUE(WaitUntil([&] { return Handlebars() == clamp.bikeX; }, ClampTimeout))
            << "steering " << clamp.side << " leaves the handlebars at "
            << Handlebars().value_or(std::numeric_limits<int>::min());
    }

    PauseAndSettle();
    EXPECT_TRUE(StandsStill()) << "Enter does not pause the game";

    Keys().Tap(XK_q, {XK_Control_L});
    const std::optional<ExitStatus> status = game.WaitForExit(ExitTimeout);
    ASSERT_TRUE(status) << "Ctrl+Q did not end the game";
    EXPECT_TRUE(status->exited) << "the game died of signal " << status->code;
    EXPECT_EQ(status->code, 0);
}

TEST_F(Wayland, RunningOverADogBumpsThePicture)
{
    StartGame();
    Keys().Tap(XK_n, {XK_Control_L});
    Autopilot pilot(Server(), TheGame(), Keys());
    const Autopilot::Outcome outcome = pilot.RunOverADog(HitTimeout);
    // The sub-surface shows the picture 10 pixels higher over the window's button face, then puts it back.
    ASSERT_TRUE(outcome.hit) << "no dog was run over: the picture never jumped up";
    EXPECT_TRUE(outcome.bumpEnded) << "the picture did not come back down after the bump";
}
