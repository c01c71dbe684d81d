// The same game as a Wayland client: weston shows it inside the private X
// server, and the player's round goes as it does on X11.
#include "DenseScene.h"
#include "PlayThrough.h"
#include "harness/Autopilot.h"
#include "harness/Scene.h"
#include "harness/Weston.h"
#include "harness/XWindows.h"

#include <X11/keysym.h>

#include <regex>
#include <string>

namespace {

constexpr auto ClampTimeout = 15s;
constexpr auto HitTimeout = 12000ms;
// In the sky at the height the bump lifts the picture's top row to: clear of the sun, the clouds and the points.
constexpr QPoint SkyProbe{290, BumpRows};

struct Clamp {
    const char* side;
    KeySym key;
    int bikeX;
};
constexpr Clamp Clamps[] = {{"right", XK_Right, RightmostBikeX}, {"left", XK_Left, LeftmostBikeX}};

// How far the window's outer edges lie from the picture on the left, the right and
// below, along its middle. The drawing area fills the window's inside below the
// menu bar, and Qt's decoration is as wide on those three sides, so a picture in
// its place lies as far from each.
QMargins FrameAround(const Game& game, const XServer& server)
{
    const QRect picture = game.PictureArea();
    const QImage output = Grab(server.Connection(), game.MainWindow(), QRect(0, 0, server.Width(), server.Height()));
    const auto widthUntilDesktop = [&](QPoint from, QPoint step) {
        int width = 0;
        for (QPoint at = from + step; output.rect().contains(at) && output.pixel(at) != Weston::Background; at += step)
            ++width;
        return width;
    };
    const QPoint middle = picture.center();
    return {widthUntilDesktop({picture.left(), middle.y()}, {-1, 0}), 0,
            widthUntilDesktop({picture.right(), middle.y()}, {1, 0}),
            widthUntilDesktop({middle.x(), picture.bottom()}, {0, 1})};
}

void ExpectPictureInItsPlace(const Game& game, const XServer& server)
{
    const QMargins frame = FrameAround(game, server);
    EXPECT_GT(frame.left(), 0) << "the picture reaches past the window's left edge";
    EXPECT_EQ(frame.right(), frame.left()) << "the picture lies off the drawing area sideways";
    EXPECT_EQ(frame.bottom(), frame.left()) << "the picture lies off the drawing area up or down";
}

}  // namespace

class Wayland : public PlayThrough {
protected:
    DesktopKind PlaysOn() const override { return DesktopKind::On(Compositor::Weston); }
};

TEST_F(Wayland, PlaysFromTheStartSceneThroughSteeringToCtrlQ)
{
    Game& game = StartGame();
    ExpectPictureInItsPlace(game, Server());
    const QImage start = game.Picture();
    EXPECT_EQ(RoadMovedSinceReset(start, 0), 0) << "dashes or posts are not at their start positions";
    EXPECT_EQ(BikeX(start), StartBikeX) << "the handlebars do not stand at x 250";
    EXPECT_TRUE(StandsStill()) << "the start scene moves before a new game";

    Keys().Tap(XK_n, {XK_Control_L});
    EXPECT_TRUE(Moves()) << "Ctrl+N does not start the game";
    for (const Clamp& clamp : Clamps) {
        HeldKey held(Keys(), clamp.key);
        EXPECT_TRUE(WaitUntil([&] { return Handlebars() == clamp.bikeX; }, ClampTimeout))
            << "steering " << clamp.side << " leaves the handlebars at " << testing::PrintToString(Handlebars());
    }

    PauseAndSettle();
    EXPECT_TRUE(StandsStill()) << "Enter does not pause the game";

    Keys().Tap(XK_q, {XK_Control_L});
    ExpectCleanExit("Ctrl+Q");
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

// Paused, a frame changes nothing but now and then the frame-rate text, and such a frame
// sends the compositor nothing: taken again, the buffer on screen would have mutter repaint
// its output and let go of it once more, and every thread of Qt's that reads the compositor
// wake for that. libwayland prints each request the game sends, so the sub-surface's
// commits are read from there.
TEST_F(Wayland, APausedFrameThatChangedNothingSendsNothing)
{
    // At 60 frames a second, the frames of a span, of which the text changes in one a second at most.
    constexpr auto PausedSpan = 2s;
    constexpr std::size_t CommitsAtMost = 6;
    GameEnvironment traced;
    traced.more = {"WAYLAND_DEBUG=client"};
    Game& game = StartGame(traced);
    Keys().Tap(XK_Return);
    ASSERT_TRUE(Moves()) << "Enter does not start the game";
    PauseAndSettle();
    const std::size_t before = game.ErrorOutput().size();
    Wait(PausedSpan);
    const std::string log = game.ErrorOutput();

    const std::regex subsurface(R"(get_subsurface\(new id wl_subsurface@\d+, wl_surface@(\d+),)");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(log, match, subsurface)) << "the game made no sub-surface";
    const std::string commit = "wl_surface@" + match[1].str() + ".commit()";
    std::size_t commits = 0;
    for (std::size_t at = log.find(commit, before); at != std::string::npos; at = log.find(commit, at + 1))
        ++commits;
    EXPECT_LE(commits, CommitsAtMost) << "paused, the picture's sub-surface was committed " << commits << " times in "
                                      << PausedSpan.count() << " s";
}

// On a dense screen, Qt's Wayland plugin gets its pixel ratio of 2 from weston's
// output scale, from its own scale factor, or from both: the two ways a player's
// desktop sets it.
struct DenseRoute {
    const char* name;
    int westonScale;  // Qt's scale factor makes up the rest of 2
};

class DenseWayland : public PlayThroughWith<DenseRoute> {
protected:
    DesktopKind PlaysOn() const override { return DesktopKind::On(Compositor::Weston); }
    int PixelRatio() const override { return DenseRatio; }
    int CompositorScale() const override { return GetParam().westonScale; }
};

TEST_P(DenseWayland, StartSceneIsDrawnAtTheScreensResolution)
{
    Game& game = StartGame();
    ExpectPictureInItsPlace(game, Server());
    const QImage picture = game.Picture();
    ExpectDenseStartScene(picture);
    Wait(400ms);
    EXPECT_EQ(DifferingPixels(picture, game.Picture(), DenseFrameRateText), 0)
        << "the start scene moves before a new game";
}

TEST_P(DenseWayland, SteersToBothClampsAndTheBumpLiftsThePictureUnderTheMenuBar)
{
    Game& game = StartGame();
    // Left of where the harness clicked into the menu bar, where weston may still draw the pointer.
    const QRect clearOfThePointer(0, 0, DensePicture.width() / 2, BumpRows * DenseRatio);
    const QImage menuBarBottom = game.AbovePicture(BumpRows * DenseRatio).copy(clearOfThePointer);
    Keys().Tap(XK_n, {XK_Control_L});
    for (const Clamp& clamp : Clamps) {
        HeldKey held(Keys(), clamp.key);
        EXPECT_TRUE(WaitUntil([&] { return Handlebars() == clamp.bikeX; }, ClampTimeout))
            << "steering " << clamp.side << " leaves the handlebars at " << testing::PrintToString(Handlebars());
    }

    Autopilot pilot(Server(), game, Keys());
    const Autopilot::Outcome outcome = pilot.RunOverADog(HitTimeout);
    ASSERT_TRUE(outcome.hit) << "no dog was run over: the picture never jumped up";
    // Lifted by 10 logical pixels: the button face shows in the bottom 20 rows and the
    // picture reaches the menu bar, which stays in front of what rose under it.
    EXPECT_EQ(UniformRowsAtBottom(outcome.atHit), BumpRows * DenseRatio);
    EXPECT_EQ(outcome.atHit.pixel(SkyProbe.x() * DenseRatio, 0), Colour::Sky) << "a gap above the lifted picture";
    EXPECT_EQ(outcome.aboveAtHit.copy(clearOfThePointer), menuBarBottom) << "the lifted picture covers the menu bar";
    EXPECT_TRUE(outcome.bumpEnded) << "the picture did not come back down after the bump";
}

INSTANTIATE_TEST_SUITE_P(Wayland, DenseWayland,
                         testing::Values(DenseRoute{"WestonAtScale2", 2}, DenseRoute{"QtScaleFactor2", 1}),
                         [](const auto& info) { return std::string(info.param.name); });
