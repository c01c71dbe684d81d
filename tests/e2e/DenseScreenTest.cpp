// The game on a screen twice as dense (Qt's scale factor 2), as the owner of a
// dense monitor meets it: the picture at the screen's own resolution, not doubled.
#include "PlayThrough.h"
#include "Scene.h"
#include "XWindows.h"

#include <X11/keysym.h>

namespace {

constexpr int Ratio = 2;
constexpr QSize DevicePicture{PictureWidth * Ratio, PictureHeight * Ratio};
constexpr QRect FrameRateInDevicePixels{FrameRateText.topLeft() * Ratio, FrameRateText.size() * Ratio};
constexpr auto WindowTimeout = 3000ms;

struct Spot {
    const char* what;
    QPoint at;  // logical
    QRgb colour;
    int tolerance;
};

// Points of the start scene whose colour the artwork and the start positions fix.
constexpr Spot StartScene[] = {
    {"sky above the road", {290, 50}, Colour::Sky, 0},
    {"left verge", {20, 200}, Colour::Verge, 0},
    {"right verge", {620, 200}, Colour::Verge, 0},
    {"road", {200, 300}, Colour::Road, 0},
    {"dash at y 250", {320, 270}, Colour::Dash, 0},
    {"left post at (180, 80)", {198, 105}, Colour::PostFill, 2},
    {"dog 1 at (300, 140)", {360, 195}, Colour::Dog, 3},
    {"handlebar stem", {323, 430}, Colour::Black, 40},
};

struct Edge {
    const char* what;
    QRect area;  // logical
    int blocksAtLeast;
};

// A picture drawn at ratio 1 and doubled is made of uniform 2x2 blocks; the
// game's own edges and glyphs at ratio 2 run through them.
constexpr Edge Edges[] = {
    {"the road's left edge", {60, 150, 160, 300}, 300},
    {"the sun's outline", {3, 1, 174, 97}, 2000},
    {"the points", {200, 0, 80, 18}, 60},
};

int MixedBlocks(const QImage& picture, const QRect& logical)
{
    int mixed = 0;
    for (int y = logical.top(); y <= logical.bottom(); ++y) {
        for (int x = logical.left(); x <= logical.right(); ++x) {
            const QRgb corner = picture.pixel(Ratio * x, Ratio * y);
            const bool uniform = picture.pixel(Ratio * x + 1, Ratio * y) == corner
                && picture.pixel(Ratio * x, Ratio * y + 1) == corner && picture.pixel(Ratio * x + 1, Ratio * y + 1) == corner;
            mixed += uniform ? 0 : 1;
        }
    }
    return mixed;
}

}  // namespace

class DenseScreen : public PlayThrough {
protected:
    int PixelRatio() const override { return Ratio; }
};

TEST_F(DenseScreen, StartSceneIsDrawnAtTheScreensResolution)
{
    Game& game = StartGame();
    EXPECT_EQ(ClientRect(Server().Connection(), game.MainWindow()).width(), DevicePicture.width());
    const QImage picture = game.Picture();
    ASSERT_EQ(picture.size(), DevicePicture);

    for (const Spot& spot : StartScene) {
        for (const QPoint& part : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
            const QRgb pixel = picture.pixel(spot.at * Ratio + part);
            EXPECT_TRUE(Near(pixel, spot.colour, spot.tolerance))
                << spot.what << ": (" << qRed(pixel) << ", " << qGreen(pixel) << ", " << qBlue(pixel) << ")";
        }
    }
    for (const Edge& edge : Edges)
        EXPECT_GE(MixedBlocks(picture, edge.area), edge.blocksAtLeast) << edge.what << ": doubled pixels";

    Wait(400ms);
    EXPECT_EQ(DifferingPixels(picture, game.Picture(), FrameRateInDevicePixels), 0)
        << "the start scene moves before a new game";
}

TEST_F(DenseScreen, FramesOfPlayReachTheWindowWhole)
{
    // A frame goes out only where it changed, in the screen's pixels. After a while
    // of play the window must show what a whole repaint shows: minimised and
    // restored, it is given the whole surface again.
    Game& game = StartGame();
    Keys().Tap(XK_n, {XK_Control_L});
    for (KeySym key : {XK_Right, XK_Left}) {
        HeldKey held(Keys(), key);
        Wait(400ms);
    }
    PauseAndSettle();
    const QImage played = game.Picture();

    Display* display = Server().Connection();
    const Window window = game.MainWindow();
    Minimise(display, window);
    ASSERT_TRUE(WaitUntil([&] { return !Viewable(display, window); }, WindowTimeout)) << "the window did not minimise";
    Activate(display, window);
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(display) == window; }, WindowTimeout))
        << "the window did not come back";
    Wait(200ms);
    EXPECT_EQ(DifferingPixels(played, game.Picture(), FrameRateInDevicePixels), 0)
        << "the frames of play left parts of the window behind";
}
