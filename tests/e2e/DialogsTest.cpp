// The Description and About dialogs: what goes on under them, and that closing
// them never resets the scene.
#include "PlayThrough.h"
#include "harness/Scene.h"
#include "harness/XWindows.h"

#include <X11/keysym.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

constexpr auto DialogTimeout = 10s;
constexpr auto WatchSpan = 400ms;
constexpr auto MotionTimeout = 10s;
constexpr auto FramesTimeout = 10s;
constexpr int ChangedPixelsOfMotion = 50;
// Enough play to take the scene away from where a reset puts it.
constexpr std::size_t FramesOfPlay = 30;
constexpr const char* DescriptionCaption = "Popis";
constexpr const char* AboutCaption = "O Programu";

void OpenDescription(Keyboard& keys)
{
    keys.Tap(XK_F1);
}

// Through the help menu, as a player would: Alt+N opens "Nápověda", O chooses "O programu".
void OpenAbout(Keyboard& keys)
{
    keys.Tap(XK_n, {XK_Alt_L});
    keys.Tap(XK_o);
}

}  // namespace

class Dialogs : public PlayThrough {
protected:
    // Fails the scenario if it does not open.
    Window WaitForDialog(const char* caption)
    {
        std::optional<Window> dialog;
        WaitUntil(
            [&] {
                dialog = TheGame().WindowCaptioned(caption);
                return dialog.has_value();
            },
            DialogTimeout);
        if (!dialog)
            throw std::runtime_error("no dialog captioned \"" + std::string(caption) + "\" opened");
        return *dialog;
    }

    bool WaitForDialogToClose(const char* caption)
    {
        return WaitUntil([&] { return !TheGame().WindowCaptioned(caption); }, DialogTimeout);
    }

    // The rows of the picture the dialog leaves uncovered, below or above it, whichever is taller.
    QRect UncoveredBand(Window dialog)
    {
        const QRect picture = TheGame().PictureOnScreen();
        const QRect covered = FrameRect(Server().Connection(), dialog);
        const int below = picture.bottom() - covered.bottom();
        const int above = covered.top() - picture.top();
        if (below >= above)
            return {0, PictureHeight - below, PictureWidth, below};
        return {0, 0, PictureWidth, above};
    }

    int ChangesIn(const QRect& band, std::chrono::milliseconds span)
    {
        const QImage before = TheGame().Picture().copy(band);
        Wait(span);
        return ChangesSince(before, band);
    }

    // The band changes by more than `pixels` before the timeout.
    bool BandMoves(const QRect& band, int pixels)
    {
        const QImage before = TheGame().Picture().copy(band);
        return WaitUntil([&] { return ChangesSince(before, band) > pixels; }, MotionTimeout);
    }

    int ChangesSince(const QImage& before, const QRect& band)
    {
        const QImage after = TheGame().Picture().copy(band);
        return DifferingPixels(before, after, FrameRateText.translated(-band.topLeft()));
    }

    void StartPlaying()
    {
        StartGame();
        Keys().Tap(XK_n, {XK_Control_L});
        ASSERT_TRUE(Moves()) << "Ctrl+N does not start the game";
    }
};

TEST_F(Dialogs, DescriptionLetsTheWorldMoveUnderItWithoutSteering)
{
    StartPlaying();
    OpenDescription(Keys());
    const Window dialog = WaitForDialog(DescriptionCaption);
    const QRect band = UncoveredBand(dialog);
    ASSERT_GE(band.height(), HandlebarsSize.height()) << "the dialog covers the handlebars";

    {
        // L rather than the arrow: arrow keys move the focus between the dialog's controls.
        HeldKey right(Keys(), XK_l);
        EXPECT_TRUE(BandMoves(band, ChangedPixelsOfMotion)) << "the world stands still under Popis";
        // Held a while longer, for the handlebars to show whether they follow it.
        Wait(WatchSpan);
    }
    EXPECT_EQ(HandlebarsAtRest(), StartBikeX) << "the handlebars were steered under Popis";

    Keys().Tap(XK_Escape);
    EXPECT_TRUE(WaitForDialogToClose(DescriptionCaption)) << "Esc does not close Popis";
    EXPECT_TRUE(Moves()) << "the game does not run on after Popis closed";
}

TEST_F(Dialogs, AboutHoldsTheWorldStillWhileItIsOpen)
{
    StartPlaying();
    OpenAbout(Keys());
    const Window dialog = WaitForDialog(AboutCaption);
    const QRect band = UncoveredBand(dialog);
    OutlastTheBump();  // begun just before the dialog opened

    const std::size_t framesBefore = TheGame().Frames();
    EXPECT_EQ(ChangesIn(band, WatchSpan), 0) << "the world moves under O Programu";
    EXPECT_TRUE(WaitUntil([&] { return TheGame().Frames() > framesBefore; }, FramesTimeout))
        << "no frames are drawn under O Programu";

    Keys().Tap(XK_Escape);
    EXPECT_TRUE(WaitForDialogToClose(AboutCaption)) << "Esc does not close O Programu";
    EXPECT_TRUE(Moves()) << "the game does not run again after O Programu closed";
}

struct DialogCase {
    const char* name;
    const char* caption;
    void (*open)(Keyboard& keys);
    QSize size;
};

class ClosingDialogs : public Dialogs, public testing::WithParamInterface<DialogCase> {};

// Paused, the scene must be exactly as it was once the dialog has closed: a reset would
// move it, and so would a shortcut acting on the game behind the dialog.
TEST_P(ClosingDialogs, LeaveThePausedSceneAsItWas)
{
    StartPlaying();
    ASSERT_TRUE(FramesCome(FramesOfPlay)) << "the game shows no frames";
    PauseAndSettle();
    ASSERT_TRUE(StandsStill()) << "Enter does not pause the game";
    const QImage before = TheGame().Picture();

    GetParam().open(Keys());
    const Window dialog = WaitForDialog(GetParam().caption);
    const QRect client = ClientRect(Server().Connection(), dialog);
    EXPECT_EQ(client.size(), GetParam().size);
    const SizeHints hints = NormalHints(Server().Connection(), dialog);
    EXPECT_TRUE(hints.minimum == client.size() && hints.maximum == client.size()) << "the dialog can be resized";
    // Its frame, title bar and all, on the screen (Popis) or the desktop (O Programu): one screen here.
    const QPoint offCentre = FrameOffCentre(dialog);
    EXPECT_LE(std::abs(offCentre.x()), CentringTolerance) << "the frame is off centre by x " << offCentre.x();
    EXPECT_LE(std::abs(offCentre.y()), CentringTolerance) << "the frame is off centre by y " << offCentre.y();
    Keys().Tap(XK_n, {XK_Control_L});
    Keys().Tap(XK_Escape);
    ASSERT_TRUE(WaitForDialogToClose(GetParam().caption)) << "Esc does not close " << GetParam().caption;

    EXPECT_TRUE(ShowsAgain(before)) << "the scene changed behind " << GetParam().caption;
    EXPECT_TRUE(StandsStill()) << "the game is no longer paused after " << GetParam().caption;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, ClosingDialogs,
                         testing::Values(DialogCase{"Description", DescriptionCaption, OpenDescription, {557, 311}},
                                         DialogCase{"About", AboutCaption, OpenAbout, {218, 200}}),
                         [](const auto& info) { return std::string(info.param.name); });
