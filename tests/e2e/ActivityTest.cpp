// The game runs frames only while it is the application the player works in,
// and coming back to it never resets the scene.
#include "PlayThrough.h"
#include "harness/Scene.h"
#include "harness/XWindows.h"

#include <X11/keysym.h>

namespace {

constexpr auto AwaySpan = 600ms;
constexpr auto FocusTimeout = 10s;
// Enough play to take the scene away from where a reset puts it.
constexpr std::size_t FramesOfPlay = 48;
constexpr QRect OtherPlace{0, 0, 160, 100};  // clear of the centred game window

}  // namespace

class Activity : public PlayThrough {
protected:
    void StartPlaying()
    {
        StartGame();
        Keys().Tap(XK_n, {XK_Control_L});
        ASSERT_TRUE(Moves()) << "Ctrl+N does not start the game";
    }

    bool WaitForFramesToStop()
    {
        constexpr auto Quiet = 100ms;
        constexpr auto Timeout = 10s;
        const auto deadline = std::chrono::steady_clock::now() + Timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (FramesDuring(Quiet) == 0)
                return true;
        }
        return false;
    }

    void ComeBack()
    {
        Display* display = Server().Connection();
        const Window game = TheGame().MainWindow();
        Activate(display, game);
        ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(display) == game; }, FocusTimeout))
            << "the game's window did not get the focus back";
    }
};

TEST_F(Activity, AnotherWindowWithTheFocusStopsTheFramesUntilTheGameIsBack)
{
    StartPlaying();
    Display* display = Server().Connection();
    OtherWindow other(display, OtherPlace);
    ASSERT_TRUE(WaitUntil([&] { return Viewable(display, other.Id()); }, FocusTimeout));
    Activate(display, other.Id());
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(display) == other.Id(); }, FocusTimeout))
        << "the other window did not get the focus";
    // Qt's X11 support tells the game of the lost focus only after a short delay (some 170 ms here).
    ASSERT_TRUE(WaitForFramesToStop()) << "frames go on while another window has the focus";
    // A dog run over in the last frames still brings the picture down, which repaints it.
    OutlastTheBump();
    ASSERT_TRUE(WaitForFramesToStop()) << "frames go on while another window has the focus";

    const QImage away = TheGame().Picture();
    EXPECT_EQ(FramesDuring(AwaySpan), 0U) << "frames go on while another window has the focus";
    EXPECT_TRUE(SameBut(away, TheGame().Picture(), QRect())) << "the picture changed while the game was inactive";

    ComeBack();
    EXPECT_TRUE(FramesCome()) << "no frames after the game got the focus back";
    EXPECT_TRUE(Moves()) << "the game does not go on after it got the focus back";
}

struct Absence {
    const char* name;
    bool minimise;
};

class Absences : public Activity, public testing::WithParamInterface<Absence> {};

// Paused, the scene must come back exactly as it was left: a reset would move it.
TEST_P(Absences, LeaveThePausedSceneAsItWas)
{
    Game& game = StartGame();
    Keys().Tap(XK_n, {XK_Control_L});
    ASSERT_TRUE(FramesCome(FramesOfPlay)) << "the game shows no frames";
    PauseAndSettle();
    ASSERT_TRUE(StandsStill()) << "Enter does not pause the game";
    const QImage before = game.Picture();

    Display* display = Server().Connection();
    std::optional<OtherWindow> other;
    if (GetParam().minimise) {
        Minimise(display, game.MainWindow());
        ASSERT_TRUE(WaitUntil([&] { return !Viewable(display, game.MainWindow()); }, FocusTimeout))
            << "the game's window did not minimise";
    } else {
        other.emplace(display, OtherPlace);
        ASSERT_TRUE(WaitUntil([&] { return Viewable(display, other->Id()); }, FocusTimeout));
        Activate(display, other->Id());
        ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(display) == other->Id(); }, FocusTimeout));
    }
    Wait(AwaySpan);

    ComeBack();
    EXPECT_TRUE(FramesCome()) << "no frames after coming back";
    EXPECT_TRUE(ShowsAgain(before)) << "the scene changed while the game was away: a reset?";
    EXPECT_TRUE(StandsStill()) << "the game is no longer paused after coming back";
}

INSTANTIATE_TEST_SUITE_P(Activity, Absences,
                         testing::Values(Absence{"AnotherWindowTakesTheFocus", false},
                                         Absence{"MinimisedAndRestored", true}),
                         [](const auto& info) { return std::string(info.param.name); });
