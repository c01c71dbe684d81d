// The menu bar holds the world exactly while a menu is open or its titles are
// walked with the keyboard, shows which title it is on, and always lets go.
#include "PlayThrough.h"
#include "harness/Scene.h"
#include "harness/XWindows.h"

#include <X11/keysym.h>

#include <algorithm>
#include <optional>

namespace {

constexpr auto ShowTimeout = 10s;
constexpr auto MenuOpens = 150ms;
// Qt's X11 support tells the game of a lost or regained focus only after a short delay.
constexpr auto QtNoticesTheFocus = 400ms;
// A highlighted title: a block of a few hundred pixels, as wide as one title.
constexpr int HighlightPixelsAtLeast = 300;
constexpr int TitleWidthAtMost = 120;

// The pixels of the bar that changed since it stood idle, and how wide a span they cover.
struct BarChange {
    int pixels = 0;
    int width = 0;
};

BarChange Changed(const QImage& idle, const QImage& now)
{
    BarChange change;
    if (idle.size() != now.size())
        return {idle.width() * idle.height(), idle.width()};
    int left = now.width();
    int right = -1;
    for (int y = 0; y < now.height(); ++y) {
        for (int x = 0; x < now.width(); ++x) {
            if (idle.pixel(x, y) == now.pixel(x, y))
                continue;
            ++change.pixels;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    change.width = right < left ? 0 : right - left + 1;
    return change;
}

}  // namespace

class MenuBar : public PlayThrough {
protected:
    void StartPlaying()
    {
        StartGame();
        idleBar_ = TheGame().MenuBar();
        Keys().Tap(XK_n, {XK_Control_L});
        ASSERT_TRUE(Moves()) << "Ctrl+N does not start the game";
    }

    bool TitleHighlighted()
    {
        return WaitUntil(
            [&] {
                const BarChange change = Changed(idleBar_, TheGame().MenuBar());
                return change.pixels >= HighlightPixelsAtLeast && change.width <= TitleWidthAtMost;
            },
            ShowTimeout);
    }

    bool BarIdle()
    {
        return WaitUntil([&] { return Changed(idleBar_, TheGame().MenuBar()).pixels == 0; }, ShowTimeout);
    }

    // Held: nothing moves once a bump begun just before has ended by itself.
    bool Held()
    {
        OutlastTheBump();
        return StandsStill();
    }

    // Open and with the keyboard, so that Esc goes to it.
    bool DialogFocused(const char* caption)
    {
        return WaitUntil(
            [&] {
                const std::optional<Window> dialog = TheGame().WindowCaptioned(caption);
                return dialog && FocusedWindow(Server().Connection()) == *dialog;
            },
            ShowTimeout);
    }

    bool DialogClosed(const char* caption)
    {
        return WaitUntil([&] { return !TheGame().WindowCaptioned(caption); }, ShowTimeout);
    }

    void Escapes(int count)
    {
        for (int i = 0; i < count; ++i)
            Keys().Tap(XK_Escape);
    }

private:
    QImage idleBar_;
};

TEST_F(MenuBar, AltHighlightsTheFirstTitleAndHoldsTheWorldUntilEsc)
{
    StartPlaying();
    Keys().Tap(XK_Alt_L);
    EXPECT_TRUE(TitleHighlighted()) << "after Alt no title is highlighted";
    EXPECT_TRUE(Held()) << "the world moves while the menu bar is walked";

    Keys().Tap(XK_Escape);
    EXPECT_TRUE(BarIdle()) << "after Esc a title is still highlighted";
    EXPECT_TRUE(Moves()) << "the world does not move on after Esc";
}

TEST_F(MenuBar, AMenuClosedWithEscLeavesItsTitleHighlightedUntilTheNextEsc)
{
    StartPlaying();
    Keys().Tap(XK_s, {XK_Alt_L});
    Wait(MenuOpens);
    EXPECT_TRUE(Held()) << "the world moves while a menu is open";
    Keys().Tap(XK_Escape);
    EXPECT_TRUE(TitleHighlighted()) << "after Alt+S and Esc no title is highlighted";
    EXPECT_TRUE(Held()) << "the world moves while the menu bar is walked";

    Keys().Tap(XK_Escape);
    EXPECT_TRUE(BarIdle()) << "after the second Esc a title is still highlighted";
    EXPECT_TRUE(Moves()) << "the world does not move on after the second Esc";
}

TEST_F(MenuBar, F1WhileTheBarIsWalkedLeavesTheGameMovingAfterTheDescription)
{
    StartPlaying();
    Keys().Tap(XK_a, {XK_Alt_L});
    Wait(MenuOpens);
    Keys().Tap(XK_Escape);
    Keys().Tap(XK_F1);
    ASSERT_TRUE(DialogFocused("Popis")) << "F1 does not open Popis while the menu bar is walked";
    Keys().Tap(XK_Escape);
    ASSERT_TRUE(DialogClosed("Popis")) << "Esc does not close Popis";
    Escapes(5);
    EXPECT_TRUE(BarIdle()) << "a title is highlighted after the Escapes";
    EXPECT_TRUE(Moves()) << "the world stands still after Alt+A, Esc, F1, Esc and five Escapes";
}

TEST_F(MenuBar, MinimisingWithAMenuOpenLeavesTheGameMovingAfterRestoring)
{
    StartPlaying();
    Display* display = Server().Connection();
    const Window window = TheGame().MainWindow();
    Keys().Tap(XK_s, {XK_Alt_L});
    Wait(MenuOpens);
    Minimise(display, window);
    ASSERT_TRUE(WaitUntil([&] { return !Viewable(display, window); }, ShowTimeout)) << "the window did not minimise";
    Wait(QtNoticesTheFocus);
    Activate(display, window);
    ASSERT_TRUE(WaitUntil([&] { return FocusedWindow(display) == window; }, ShowTimeout))
        << "the window did not come back with the focus";
    Wait(QtNoticesTheFocus);
    Escapes(5);
    EXPECT_TRUE(BarIdle()) << "a title is highlighted after the Escapes";
    EXPECT_TRUE(Moves()) << "the world stands still after Alt+S, minimise, restore and five Escapes";
}
