// The game under the desktops players use, each placing windows, dialogs and menus its own
// way: it starts, plays, holds the world under a menu and lets it go, opens its dialogs over
// its window, and quits at once. Under X11 its windows come up centred and stay so.
#include "PlayThrough.h"
#include "harness/Desktop.h"
#include "harness/DesktopKind.h"
#include "harness/Scene.h"
#include "harness/WaylandCompositor.h"
#include "harness/XWindows.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <iostream>
#include <map>

namespace {

constexpr auto ShowTimeout = 10s;
constexpr auto ExitTimeout = 10s;
constexpr auto SettleSpan = 150ms;
constexpr auto HeldSpan = 400ms;
constexpr int ChangedPixelsOfMotion = 200;
// Where the world shows moving: the lower half of the picture, below any menu.
constexpr QRect WorldBand{0, PictureHeight / 2, PictureWidth, PictureHeight / 2};
// Where a menu drops down: the upper half, clear of the frame-rate text.
constexpr QRect MenuBand{0, 0, PictureWidth, PictureHeight / 2};
// The window around the picture: its menu bar and title bar above, its edges, and a
// shadow's width on each side.
constexpr QMargins WindowAroundThePicture{40, 100, 40, 40};
// "Soubor", the first title, in the menu bar just above the picture, and what its menu covers
// of the picture: the sky and the sun, which stand still while the world moves.
constexpr QPoint FirstTitle{24, -11};
constexpr QRect UnderTheFirstTitle{10, 10, 140, 40};
// How far from the window's left edge the first menu may drop down, shadow and all.
constexpr int MenuUnderItsTitle = 24;
// Two menus of one title: their edges may differ by a shadow's fading in, the next title is 50 pixels on.
constexpr int SameTitle = 12;

// The two dialogs, opened as a player would, with whatever sends the keys.
template <typename Keys>
void OpenDescription(Keys& keys)
{
    keys.Tap(XK_F1);
}

// Alt+N opens "Nápověda", O chooses "O programu".
template <typename Keys>
void OpenAbout(Keys& keys)
{
    keys.Tap(XK_n, {XK_Alt_L});
    keys.Tap(XK_o);
}

template <typename Keys>
struct Opening {
    const char* dialog;
    void (*open)(Keys& keys);
};

template <typename Keys>
constexpr Opening<Keys> BothDialogs[] = {{"Popis", OpenDescription<Keys>}, {"O Programu", OpenAbout<Keys>}};

class OnTheDesktops : public testing::TestWithParam<DesktopKind> {
protected:
    void SetUp() override
    {
        workDir_ = MakeWorkDir("cyklobuch-desktop");
        try {
            desktop_ = OpenDesktop(GetParam(), workDir_);
        } catch (const DesktopUnavailable& reason) {
            GTEST_SKIP() << NameOf(GetParam()) << " cannot start here: " << reason.what();
        }
        emptyScreen_ = desktop_->Screen();
        picture_ = desktop_->StartGame();
        screenSize_ = desktop_->Screen().size();
        // Until the screen shows what the game shows: a compositor may fade a new window in.
        ASSERT_TRUE(desktop_->WaitUntil(
            [&] { return PictureOrigin(desktop_->Screen(), picture_.size()) == picture_.topLeft(); }, ShowTimeout))
            << "the screen does not show the start scene where the game's window has it";
        // And until its frame and menu bar hold still too: a window manager may draw the frame
        // of the window with the focus only a while after.
        ASSERT_TRUE(desktop_->WaitUntil(
            [&] {
                const QImage before = desktop_->Screen();
                desktop_->WaitUntil([] { return false; }, HeldSpan);
                startScreen_ = desktop_->Screen();
                return ChangedArea(before.copy(GameWindow()), startScreen_.copy(GameWindow())).isEmpty();
            },
            ShowTimeout))
            << "the game's window does not hold still at the start";
    }

    void TearDown() override
    {
        if (HasFailure() && desktop_) {
            desktop_->Screen().save(QString::fromStdString((workDir_ / "screen-at-the-end.png").string()));
            startScreen_.save(QString::fromStdString((workDir_ / "screen-at-the-start.png").string()));
            std::cout << "the screen and the logs of the scenario are kept in " << workDir_ << '\n';
        }
        desktop_.reset();
        std::error_code ignored;
        if (!HasFailure())
            std::filesystem::remove_all(workDir_, ignored);
    }

    Desktop& Screen() { return *desktop_; }
    QImage Picture() { return desktop_->Screen().copy(picture_); }

    bool WorldMoves()
    {
        const QImage before = Picture().copy(WorldBand);
        return desktop_->WaitUntil(
            [&] { return DifferingPixels(before, Picture().copy(WorldBand), {}) > ChangedPixelsOfMotion; }, ShowTimeout);
    }

    // The world holds still once a bump begun just before has ended: the same over a span.
    bool WorldHeld()
    {
        return desktop_->WaitUntil(
            [&] {
                const QImage before = Picture().copy(WorldBand);
                desktop_->WaitUntil([] { return false; }, HeldSpan);
                return DifferingPixels(before, Picture().copy(WorldBand), {}) == 0;
            },
            ShowTimeout);
    }

    // What has settled in `area` of the screen, changed from the start scene: a dropped-down
    // menu, a dialog and its shadow. Empty if nothing is there in time.
    QRect SettledChange(const QRect& area)
    {
        QRect settled;
        desktop_->WaitUntil(
            [&] {
                const QRect first = ChangedArea(startScreen_.copy(area), desktop_->Screen().copy(area));
                desktop_->WaitUntil([] { return false; }, SettleSpan);
                settled = ChangedArea(startScreen_.copy(area), desktop_->Screen().copy(area));
                return !settled.isEmpty() && settled == first;
            },
            ShowTimeout);
        return settled.translated(area.topLeft());
    }

    // The game's window as it was at the start: the menu bar let go, and the title bar showing
    // the focus back, so that the next keys go to the game.
    bool BackToTheStart()
    {
        const QRect window = GameWindow();
        return desktop_->WaitUntil(
            [&] { return ChangedArea(startScreen_.copy(window), desktop_->Screen().copy(window)).isEmpty(); },
            ShowTimeout);
    }

    QRect GameWindow() const
    {
        return picture_.marginsAdded(WindowAroundThePicture).intersected(QRect(QPoint(0, 0), screenSize_));
    }

    // Whether Soubor's menu shows: what lies under its title differs from the start scene, and
    // holds still over a span, which a bump, over in 100 ms, cannot do.
    bool FirstMenuShows(std::chrono::milliseconds timeout)
    {
        const QRect under = UnderTheFirstTitle.translated(picture_.topLeft());
        return desktop_->WaitUntil(
            [&] {
                const QImage first = desktop_->Screen().copy(under);
                desktop_->WaitUntil([] { return false; }, SettleSpan);
                const QImage second = desktop_->Screen().copy(under);
                return first == second && !ChangedArea(startScreen_.copy(under), second).isEmpty();
            },
            timeout);
    }

    // Opens Soubor's menu the given way, until it shows. A nested compositor on a busy machine
    // now and then loses what XTest sends it, as a player's first click may miss: then the
    // player tries again.
    bool OpenTheFirstMenu(const std::function<void()>& open)
    {
        constexpr int Tries = 3;
        constexpr auto ShowsWithin = 3s;
        for (int i = 0; i < Tries; ++i) {
            open();
            if (FirstMenuShows(ShowsWithin))
                return true;
        }
        return false;
    }

    // Esc closes the menu, the second Esc lets the bar go.
    void CloseTheMenu()
    {
        desktop_->Tap(XK_Escape);
        desktop_->Tap(XK_Escape);
    }

    std::filesystem::path workDir_;
    std::unique_ptr<Desktop> desktop_;
    QRect picture_;
    QSize screenSize_;
    QImage emptyScreen_;  // before the game started
    QImage startScreen_;
};

std::string NameOfTheDesktop(const testing::TestParamInfo<DesktopKind>& info)
{
    return NameOf(info.param);
}

}  // namespace

TEST_P(OnTheDesktops, StartsPlaysAndQuitsAtOnceWithCtrlQ)
{
    const QImage start = Picture();
    EXPECT_EQ(RoadMovedSinceReset(start, 0), 0) << "dashes or posts are not at their start positions";
    EXPECT_EQ(BikeX(start), StartBikeX) << "the handlebars do not stand at x 250";

    Screen().Tap(XK_n, {XK_Control_L});
    ASSERT_TRUE(WorldMoves()) << "Ctrl+N does not start the game";
    const auto down = Screen().Tap(XK_q, {XK_Control_L});
    const std::optional<ExitStatus> status = Screen().WaitForExit(ExitTimeout);
    ASSERT_TRUE(status) << "Ctrl+Q did not end the game";
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - down);
    RecordProperty("ctrl_q_ends_the_game_ms", std::to_string(took.count()));
    EXPECT_TRUE(status->exited && status->code == 0)
        << "the game ended with " << (status->exited ? "code " : "signal ") << status->code << "; its stderr:\n"
        << Screen().GameErrors();
}

TEST_P(OnTheDesktops, EachMenuOpensFromTheKeyboardUnderItsTitle)
{
    struct Way {
        const char* keys;
        void (*open)(Desktop& desktop);
    };
    const Way ways[] = {
        {"Alt+S", [](Desktop& d) { d.Tap(XK_s, {XK_Alt_L}); }},
        {"Alt+A", [](Desktop& d) { d.Tap(XK_a, {XK_Alt_L}); }},
        {"Alt+N", [](Desktop& d) { d.Tap(XK_n, {XK_Alt_L}); }},
        {"Alt then Down",
         [](Desktop& d) {
             d.Tap(XK_Alt_L);
             d.Tap(XK_Down);
         }},
    };
    const QRect menus = MenuBand.translated(picture_.topLeft());
    std::map<std::string, int> lefts;
    for (const Way& way : ways) {
        way.open(Screen());
        const QRect menu = SettledChange(menus);
        if (menu.isEmpty()) {
            ADD_FAILURE() << way.keys << " opens no menu";
            continue;
        }
        lefts[way.keys] = menu.left() - picture_.left();
        CloseTheMenu();
        ASSERT_TRUE(BackToTheStart()) << "Esc, Esc after " << way.keys << " leaves the menu open";
    }
    ASSERT_EQ(lefts.size(), std::size(ways));
    EXPECT_LE(std::abs(lefts["Alt+S"]), MenuUnderItsTitle) << "Soubor drops down away from the window's left edge";
    EXPECT_LT(lefts["Alt+S"], lefts["Alt+A"]) << "Alt+A opens a menu left of Nastavení";
    EXPECT_LT(lefts["Alt+A"], lefts["Alt+N"]) << "Alt+N opens a menu left of Nápověda";
    EXPECT_LE(std::abs(lefts["Alt then Down"] - lefts["Alt+S"]), SameTitle) << "Alt then Down opens another menu than Soubor";
}

TEST_P(OnTheDesktops, AMenuOpenedFromTheKeyboardHoldsTheWorldUntilItCloses)
{
    Screen().Tap(XK_n, {XK_Control_L});
    ASSERT_TRUE(WorldMoves()) << "Ctrl+N does not start the game";
    ASSERT_TRUE(OpenTheFirstMenu([&] { Screen().Tap(XK_s, {XK_Alt_L}); })) << "Alt+S does not open Soubor";
    EXPECT_TRUE(WorldHeld()) << "the world moves while Soubor is open";
    CloseTheMenu();
    EXPECT_TRUE(WorldMoves()) << "the world stands still after Esc, Esc";
}

TEST_P(OnTheDesktops, AMenuClickedOpenHoldsTheWorldUntilItIsClickedShut)
{
    if (GetParam() == DesktopKind::On(Compositor::Weston))
        GTEST_SKIP() << "weston's X11 back end, on a busy machine, now and then takes no pointer motion from XTest "
                        "for as long as it runs";
    Screen().Tap(XK_n, {XK_Control_L});
    ASSERT_TRUE(WorldMoves()) << "Ctrl+N does not start the game";
    const QPoint title = picture_.topLeft() + FirstTitle;
    ASSERT_TRUE(OpenTheFirstMenu([&] { Screen().Click(title); })) << "a click on its title does not open Soubor";
    EXPECT_TRUE(WorldHeld()) << "the world moves while Soubor, clicked open, is open";
    Screen().Click(title);
    EXPECT_TRUE(WorldMoves()) << "the world stands still after Soubor was clicked shut";
}

TEST_P(OnTheDesktops, BothDialogsOpenOverTheGame)
{
    if (GetParam() == DesktopKind::On(Compositor::Weston))
        GTEST_SKIP() << "weston places every new window by a rule of its own, whatever window it belongs to";
    const QRect window = GameWindow();
    const QRect screen = startScreen_.rect();
    for (const Opening<Desktop>& opening : BothDialogs<Desktop>) {
        opening.open(Screen());
        const QRect dialog = SettledChange(screen);
        ASSERT_FALSE(dialog.isEmpty()) << opening.dialog << " does not open";
        EXPECT_TRUE(window.contains(dialog)) << opening.dialog << " opens at " << dialog.x() << "," << dialog.y()
                                             << " " << dialog.width() << "x" << dialog.height()
                                             << ", not over the game's window";
        Screen().Tap(XK_Escape);
        ASSERT_TRUE(BackToTheStart()) << "Esc does not close " << opening.dialog;
    }
}

// The window has a title bar above its menu bar. On X11 the window manager draws it; on
// Wayland the compositor where it offers to (xdg-decoration: sway, KWin), and then Qt loads
// no GL driver for a title bar of its own; Qt draws it where the compositor offers none
// (weston, mutter).
TEST_P(OnTheDesktops, TheWindowHasATitleBarFromWhoeverOffersOne)
{
    // Qt's menu bar alone is some 20 rows high; a title bar adds as many again.
    constexpr int MenuBarAtMost = 28;
    const QRect window = ChangedArea(emptyScreen_, startScreen_);
    EXPECT_LT(window.top(), picture_.top() - MenuBarAtMost)
        << "no title bar above the menu bar: the window starts " << picture_.top() - window.top()
        << " rows above its picture";
    const DesktopKind kind = GetParam();
    if (!kind.OnWayland())
        return;
    const bool byTheCompositor = kind.compositor == Compositor::Sway;
    EXPECT_EQ(LoadsQtTitleBars(Screen().GamePid()), !byTheCompositor)
        << (byTheCompositor ? "Qt draws a title bar of its own" : "Qt loaded no title bar of its own");
    if (byTheCompositor) {
        EXPECT_FALSE(LoadsGlDriver(Screen().GamePid())) << "the game loads a GL driver it has no use for";
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, OnTheDesktops, testing::ValuesIn(EveryDesktop()), NameOfTheDesktop);

class CentredUnder : public PlayThroughWith<WindowManager> {
protected:
    DesktopKind PlaysOn() const override { return {GetParam()}; }

    void ExpectCentred(Window window, const std::string& what)
    {
        const QPoint offCentre = FrameOffCentre(window);
        EXPECT_LE(std::abs(offCentre.x()), CentringTolerance) << what << " is off centre by x " << offCentre.x();
        EXPECT_LE(std::abs(offCentre.y()), CentringTolerance) << what << " is off centre by y " << offCentre.y();
    }

    void ExpectDialogsCentred(const std::string& when)
    {
        for (const Opening<Keyboard>& opening : BothDialogs<Keyboard>) {
            opening.open(Keys());
            std::optional<Window> dialog;
            ASSERT_TRUE(WaitUntil([&] { return (dialog = TheGame().WindowCaptioned(opening.dialog)).has_value(); },
                                  ShowTimeout))
                << opening.dialog << " does not open " << when;
            ExpectCentred(*dialog, std::string(opening.dialog) + " " + when);
            Keys().Tap(XK_Escape);
            ASSERT_TRUE(WaitUntil([&] { return !TheGame().WindowCaptioned(opening.dialog); }, ShowTimeout))
                << "Esc does not close " << opening.dialog << " " << when;
            // The next keys are for the game's window.
            ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(Server().Connection()) == TheGame().MainWindow(); },
                                  ShowTimeout))
                << "the game's window does not get the focus back after " << opening.dialog << " " << when;
        }
    }
};

TEST_P(CentredUnder, TheWindowAndItsDialogsAtFirstMapAndAfterMinimiseAndRestore)
{
    Game& game = StartGame();
    Display* display = Server().Connection();
    const Window window = game.MainWindow();
    ExpectCentred(window, "the game's window at its first map");
    ExpectDialogsCentred("at their first map");

    Minimise(display, window);
    ASSERT_TRUE(WaitUntil([&] { return Minimised(display, window); }, ShowTimeout)) << "the window did not minimise";
    Activate(display, window);
    ASSERT_TRUE(WaitUntil([&] { return !Minimised(display, window) && FocusedWindow(display) == window; }, ShowTimeout))
        << "the window did not come back with the focus";
    ExpectCentred(window, "the game's window after minimise and restore");
    ExpectDialogsCentred("after minimise and restore");
}

INSTANTIATE_TEST_SUITE_P(Desktops, CentredUnder, testing::ValuesIn(EveryWindowManager),
                         [](const auto& info) { return NameOf(DesktopKind{info.param}); });
