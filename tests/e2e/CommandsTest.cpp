// The menu's shortcuts as a player uses them: new game, pause, and the ways out.
#include "PlayThrough.h"
#include "harness/Scene.h"
#include "harness/XWindows.h"

#include <X11/keysym.h>

namespace {

// Frames of play that, with those of the check that the game moves, take the road
// well away from where a reset puts it but not so far round that it looks reset
// again: some 100 frames at 2 or 3 pixels.
constexpr std::size_t FramesOfPlay = 80;
constexpr auto FramesTimeout = 15s;
// Frames between two taps sent one after the other: a few at most.
constexpr int RoadMovedBetweenTwoTaps = 24;
constexpr std::size_t FramesWhilePausedAtLeast = 15;  // a quarter of what 400 ms hold at 60 Hz
constexpr std::size_t FramesBeforeLeaving = 12;
// The sanitized game takes its time over them.
constexpr auto FramesBeforeLeavingTimeout = 20s;

}  // namespace

class Commands : public PlayThrough {};

TEST_F(Commands, EnterStartsPausesAndResumes)
{
    StartGame();
    ASSERT_TRUE(StandsStill()) << "the start scene moves";

    Keys().Tap(XK_Return);
    EXPECT_TRUE(Moves()) << "Enter right after start does not start the game";

    PauseAndSettle();
    const std::size_t framesBefore = TheGame().Frames();
    EXPECT_TRUE(StandsStill()) << "Enter does not pause the game";
    EXPECT_GE(TheGame().Frames() - framesBefore, FramesWhilePausedAtLeast) << "no frames are drawn while paused";

    Keys().Tap(XK_Return);
    EXPECT_TRUE(Moves()) << "Enter does not resume the game";
}

TEST_F(Commands, NewGameResetsTheSceneAndRunsEvenFromPause)
{
    Game& game = StartGame();
    Keys().Tap(XK_n, {XK_Control_L});
    EXPECT_TRUE(Moves()) << "Ctrl+N does not start the game";
    const std::size_t playedFrom = game.Frames();
    ASSERT_TRUE(WaitUntil([&] { return game.Frames() >= playedFrom + FramesOfPlay; }, FramesTimeout))
        << "the game shows no frames";
    PauseAndSettle();
    ASSERT_TRUE(StandsStill()) << "Enter does not pause the game";
    ASSERT_FALSE(RoadMovedSinceReset(game.Picture(), RoadMovedBetweenTwoTaps)) << "the road has not moved on";

    // Paused, a new game resets the scene and runs it: a pause right after it then holds the reset scene.
    Keys().Tap(XK_n, {XK_Control_L});
    PauseAndSettle();
    ASSERT_TRUE(StandsStill()) << "Ctrl+N while paused did not leave the game running";
    EXPECT_TRUE(RoadMovedSinceReset(game.Picture(), RoadMovedBetweenTwoTaps))
        << "after Ctrl+N the dashes and posts are not back at their start positions";
}

struct Chord {
    const char* name;
    KeySym key;
    std::vector<KeySym> modifiers;
};

class ChordsWithoutCommand : public PlayThroughWith<Chord> {};

TEST_P(ChordsWithoutCommand, LeaveThePausedGameAlone)
{
    StartGame();
    const Chord& chord = GetParam();
    for (KeySym modifier : chord.modifiers)
        Keys().Down(modifier);
    Keys().Tap(chord.key);
    for (KeySym modifier : chord.modifiers)
        Keys().Up(modifier);
    EXPECT_TRUE(StandsStill()) << chord.name << " started the game";
    Keys().Tap(XK_Return);
    EXPECT_TRUE(Moves()) << "Enter after " << chord.name << " does not start the game: the pause state changed";
}

INSTANTIATE_TEST_SUITE_P(Commands, ChordsWithoutCommand,
                         testing::Values(Chord{"Shift+Enter", XK_Return, {XK_Shift_L}},
                                         Chord{"Ctrl+Enter", XK_Return, {XK_Control_L}},
                                         Chord{"Ctrl+Shift+N", XK_n, {XK_Control_L, XK_Shift_L}}),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::erase(name, '+');
                             return name;
                         });

struct WayOut {
    const char* name;
    void (*leave)(Keyboard& keys, Display* display, Window window);
};

class WaysOut : public PlayThroughWith<WayOut> {};

TEST_P(WaysOut, EndTheGameWithExitCodeZero)
{
    Game& game = StartGame();
    Keys().Tap(XK_n, {XK_Control_L});
    ASSERT_TRUE(FramesCome(FramesBeforeLeaving, FramesBeforeLeavingTimeout)) << "the game shows no frames";
    GetParam().leave(Keys(), Server().Connection(), game.MainWindow());
    ExpectCleanExit(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WaysOut,
    testing::Values(
        WayOut{"CtrlQ", [](Keyboard& keys, Display*, Window) { keys.Tap(XK_q, {XK_Control_L}); }},
        WayOut{"CloseButton",
               [](Keyboard&, Display* display, Window window) { SendDeleteWindow(display, window); }},
        WayOut{"AltF4", [](Keyboard& keys, Display*, Window) { keys.Tap(XK_F4, {XK_Alt_L}); }}),
    [](const auto& info) { return std::string(info.param.name); });
