// The game on a screen twice as dense (Qt's scale factor 2), as the owner of a
// dense monitor meets it: the picture at the screen's own resolution, not doubled.
#include "DenseScene.h"
#include "PlayThrough.h"
#include "harness/XWindows.h"

#include <X11/keysym.h>

namespace {

constexpr auto WindowTimeout = 10s;
// Some play each way, so that frames change parts of the window all over.
constexpr std::size_t FramesEachWay = 24;

}  // namespace

class DenseScreen : public PlayThrough {
protected:
    int PixelRatio() const override { return DenseRatio; }
};

TEST_F(DenseScreen, StartSceneIsDrawnAtTheScreensResolution)
{
    Game& game = StartGame();
    EXPECT_EQ(ClientRect(Server().Connection(), game.MainWindow()).width(), DensePicture.width());
    const QImage picture = game.Picture();
    ExpectDenseStartScene(picture);

    Wait(400ms);
    EXPECT_EQ(DifferingPixels(picture, game.Picture(), DenseFrameRateText), 0)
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
        ASSERT_TRUE(FramesCome(FramesEachWay)) << "the game shows no frames";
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
    EXPECT_TRUE(ShowsAgain(played, DenseFrameRateText)) << "the frames of play left parts of the window behind";
}
