// Start-up as a player meets it: the window, its size and place, the frame rate,
// and the frozen start scene with every object where the rules put it.
#include "PlayThrough.h"
#include "harness/Scene.h"
#include "harness/XWindows.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr auto WindowManagerTimeout = 10s;
constexpr auto FrameRateWarmUp = 500ms;  // past the first moments of start-up
// Serves twice: as the time between the two pictures of the frozen scene, and as the time a late
// window move gets to show itself before the final position is read.
constexpr auto StillSpan = 400ms;

// One pixel check: the picture's pixel at this place must lie within tolerance of the colour. A
// tolerance of 0 asks for the exact colour, as the sky and road spots do.
struct Spot {
    const char* what;
    QPoint at;
    QRgb colour;
    int tolerance;
};

// Points of the start scene whose colour the artwork and the start positions fix.
constexpr Spot StartScene[] = {
    {"sky above the road", {290, 50}, Colour::Sky, 0},
    {"sky right of the posts", {500, 85}, Colour::Sky, 0},
    {"horizon line", {100, 100}, Colour::Black, 60},
    {"horizon line on the right", {600, 100}, Colour::Black, 60},
    {"left verge", {20, 200}, Colour::Verge, 0},
    {"right verge", {620, 200}, Colour::Verge, 0},
    {"road", {200, 300}, Colour::Road, 0},
    {"road on the right", {450, 350}, Colour::Road, 0},
    {"road between two dashes", {320, 320}, Colour::Road, 0},
    {"road where the dash at y 50 hides under the sky", {320, 120}, Colour::Road, 0},
    {"dash at y 250, middle", {320, 270}, Colour::Dash, 0},
    {"dash at y 250, left column of its wide part", {315, 280}, Colour::Dash, 0},
    {"dash at y 250, right column of its wide part", {324, 280}, Colour::Dash, 0},
    {"road left of the dash at y 250", {314, 280}, Colour::Road, 0},
    {"road right of the dash at y 250", {325, 280}, Colour::Road, 0},
    {"narrow top of the dash at y 250", {315, 255}, Colour::Road, 0},
    {"dash at y 350", {320, 370}, Colour::Dash, 0},
    {"dash at y 150, above the dog", {320, 152}, Colour::Dash, 0},
    {"left post at (180, 80)", {198, 105}, Colour::PostFill, 2},
    {"left post at (109, 177)", {127, 202}, Colour::PostFill, 2},
    {"left post at (39, 274)", {57, 299}, Colour::PostFill, 2},
    {"right post at (430, 80)", {448, 105}, Colour::PostFill, 2},
    {"right post at (501, 177)", {519, 202}, Colour::PostFill, 2},
    {"right post at (571, 274)", {589, 299}, Colour::PostFill, 2},
    {"dog 1 at (300, 140)", {360, 195}, Colour::Dog, 3},
    {"handlebar stem", {323, 430}, Colour::Black, 40},
    {"left sleeve", {270, 460}, 0xffe10056, 12},
    {"right sleeve", {377, 460}, 0xffe10056, 12},
};

// Covers 10000 pixels, x 300 to 399 and y 140 to 239, and so holds the dog spot at (360, 195) from
// the table above.
constexpr QRect DogOne{300, 140, 100, 100};
// Spans x 250 to 389, so it fits the handlebars only while they stand at StartBikeX, as they do
// before a game.
constexpr QRect HandlebarsArea{250, HandlebarsY, 140, 70};
// The sun's rays are orange too; the dropping would show further down the road.
constexpr QRect BelowTheSun{0, 98, 640, 382};
// A tenth of the 10000 pixels in DogOne, so the check needs a real share of dog colour there, not
// an exact outline.
constexpr int DogPixelsAtLeast = 1000;
// A limit above 0 lets a few pixels of the same colour elsewhere pass, while a second dog with the
// 1000 pixels asked of dog 1 would fail.
constexpr int StrayDogPixelsAtMost = 100;
constexpr int TextPixelsAtLeast = 5;

QString Describe(QRgb pixel)
{
    return QStringLiteral("(%1, %2, %3)").arg(qRed(pixel)).arg(qGreen(pixel)).arg(qBlue(pixel));
}

// Counts the whole area and takes off the part shared with leftOut. Cutting leftOut to the area
// first matters: pixels outside the area were never counted, so subtracting them would make the
// result too small or even negative.
int CountOutside(const QImage& picture, QRgb colour, int tolerance, const QRect& area, const QRect& leftOut)
{
    return CountNear(picture, colour, tolerance, area) - CountNear(picture, colour, tolerance, area & leftOut);
}

// Takes the dash colour as its white, so a road dash inside the area would be counted as well.
int CountWhite(const QImage& picture, const QRect& area)
{
    constexpr int WhiteTolerance = 10;
    return CountNear(picture, Colour::Dash, WhiteTolerance, area);
}

}  // namespace

class StartUp : public PlayThrough {};

TEST_F(StartUp, WindowIsCaptionedFixedInSizeAndCentred)
{
    Game& game = StartGame();
    Display* display = Server().Connection();
    const Window window = game.MainWindow();

    EXPECT_EQ(WindowName(display, window), GameCaption);
    const QRect client = ClientRect(display, window);
    EXPECT_EQ(client.width(), PictureWidth);
    EXPECT_GT(game.MenuBarHeight(), 0) << "no menu bar above the picture";

    const SizeHints hints = NormalHints(display, window);
    // The hints are optional: this ASSERT ends the test before the lines below read a missing
    // minimum or maximum. A window is fixed in size when both equal its present size.
    ASSERT_TRUE(hints.minimum && hints.maximum) << "the window tells the window manager no fixed size";
    EXPECT_EQ(*hints.minimum, client.size());
    EXPECT_EQ(*hints.maximum, client.size());

    const std::vector<std::string> actions = AllowedActions(display, window);
    // A window manager lists in _NET_WM_ALLOWED_ACTIONS what it permits for a window, so these
    // names must be absent, and the ones in the next loop present exactly once.
    for (const char* forbidden : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
        EXPECT_EQ(std::count(actions.begin(), actions.end(), forbidden), 0) << forbidden << " is allowed";
    for (const char* needed : {"_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE"})
        EXPECT_EQ(std::count(actions.begin(), actions.end(), needed), 1) << needed << " is not allowed";

    // The frame openbox draws, title bar and all, not just the inside.
    const QPoint offCentre = FrameOffCentre(window);
    EXPECT_LE(std::abs(offCentre.x()), CentringTolerance) << "the frame is off centre by x " << offCentre.x();
    EXPECT_LE(std::abs(offCentre.y()), CentringTolerance) << "the frame is off centre by y " << offCentre.y();
}

TEST_F(StartUp, WindowStaysWhereThePlayerMovesIt)
{
    Game& game = StartGame();
    Display* display = Server().Connection();
    const Window window = game.MainWindow();
    const QPoint place(40, 30);
    MoveFrame(display, window, place);
    // X window managers carry out a move in their own time, so the test waits for the frame to
    // arrive. Without this the last comparison could fail for a move that never took place.
    ASSERT_TRUE(WaitUntil([&] { return FrameRect(display, window).topLeft() == place; }, WindowManagerTimeout))
        << "openbox did not move the window";

    // A dialog shown and closed, and the window minimised and restored: each shows it again.
    Keys().Tap(XK_F1);
    // The dialog must be up before Escape is sent, or the key could go to the main window and
    // leave the dialog open.
    ASSERT_TRUE(WaitUntil([&] { return game.WindowCaptioned("Popis").has_value(); }, WindowManagerTimeout));
    Keys().Tap(XK_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !game.WindowCaptioned("Popis"); }, WindowManagerTimeout));
    Minimise(display, window);
    ASSERT_TRUE(WaitUntil([&] { return !Viewable(display, window); }, WindowManagerTimeout));
    Activate(display, window);
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(display) == window; }, WindowManagerTimeout));
    // Focus may come before a late move does, so the position is read only after this pause.
    Wait(StillSpan);

    const QPoint now = FrameRect(display, window).topLeft();
    EXPECT_EQ(now, place) << "the game moved its window to " << now.x() << ", " << now.y();
}

TEST_F(StartUp, FramesComeAtTheScreensRefreshRate)
{
    StartGame();
    Wait(FrameRateWarmUp);
    ExpectFramesAtTheRefreshRate("at start-up");
}

TEST_F(StartUp, StartSceneIsFrozenWithEveryObjectInItsPlace)
{
    Game& game = StartGame();
    const QImage first = game.Picture();
    Wait(StillSpan);
    const QImage later = game.Picture();
    EXPECT_EQ(DifferingPixels(first, later), 0) << "the start scene moves before a new game";

    // EXPECT does not stop the loop, so one run reports every spot that is off.
    for (const Spot& spot : StartScene) {
        const QRgb pixel = first.pixel(spot.at);
        EXPECT_TRUE(Near(pixel, spot.colour, spot.tolerance))
            << spot.what << " at (" << spot.at.x() << ", " << spot.at.y() << ") is " << Describe(pixel).toStdString()
            << ", expected " << Describe(spot.colour).toStdString();
    }

    EXPECT_GE(CountNear(first, Colour::Dog, 0, DogOne), DogPixelsAtLeast) << "dog 1 is not at (300, 140)";
    EXPECT_LE(CountOutside(first, Colour::Dog, 0, first.rect(), DogOne), StrayDogPixelsAtMost)
        << "a dog is drawn away from (300, 140): dog 0 should not show yet";
    EXPECT_EQ(CountOutside(first, Colour::Dropping, 12, BelowTheSun, HandlebarsArea), 0)
        << "the dropping shows before it is 90 pixels down the road";
    EXPECT_EQ(RoadMovedSinceReset(first, 0), 0) << "dashes or posts are not at their start positions";
    EXPECT_EQ(BikeX(first), StartBikeX) << "the handlebars do not stand at x 250";
    // Five pixels show only that some text is there; its content is not read.
    EXPECT_GE(CountNear(first, Colour::Black, 40, ScoreText), TextPixelsAtLeast) << "no black points text at (200, 0)";
    EXPECT_GE(CountWhite(first, FrameRateText), TextPixelsAtLeast) << "no white frame-rate text at (2, 465)";
}

// A bare X server: no window manager gives the window the keyboard, so it must take it itself.
class StartUpWithoutWindowManager : public PlayThrough {
protected:
    DesktopKind PlaysOn() const override { return {WindowManager::None}; }
};

TEST_F(StartUpWithoutWindowManager, ShowsTheStartSceneAndCtrlNStartsTheGame)
{
    Game& game = StartGame();
    EXPECT_EQ(RoadMovedSinceReset(game.Picture(), 0), 0) << "dashes or posts are not at their start positions";
    // Standing still has to be seen before Ctrl+N, otherwise the movement found afterwards would
    // not prove that the key started the game.
    EXPECT_TRUE(StandsStill()) << "the start scene moves before a new game";
    Keys().Tap(XK_n, {XK_Control_L});
    EXPECT_TRUE(Moves()) << "Ctrl+N does not start the game";
}
