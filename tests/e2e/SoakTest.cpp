// A minute of random play, walks through the menu bar among it: the game must
// still move and run at the refresh rate, show no error box, hold its memory steady,
// and quit cleanly at the end.
#include "PlayThrough.h"
#include "harness/ChildProcess.h"
#include "harness/ProcessFigures.h"
#include "harness/XWindows.h"

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr auto SoakSpan = 60s;
constexpr auto MemoryWarmUp = 10s;
constexpr auto CheckEvery = 500ms;
// A game that leaks a kilobyte a frame holds that much more for each frame of the soak's
// later half; an allocator on a busy machine takes a few hundred kilobytes now and then,
// however many frames come. Half a kilobyte a frame tells the two apart.
constexpr std::size_t GrowthPerFrameAtMost = 512;
constexpr auto DialogCloseTimeout = 10s;
constexpr auto MenuOpens = 100ms;
constexpr auto WindowTimeout = 10s;

constexpr std::array SteeringKeys{XK_Left, XK_Right, XK_h, XK_l, XK_KP_4, XK_KP_6};
// Keys bound to nothing in the main window (K and Q are left out: in an open menu they choose items).
constexpr std::array IdleKeys{XK_a, XK_w, XK_5, XK_F5, XK_space, XK_BackSpace, XK_Up, XK_Down, XK_j, XK_x, XK_F2};
const std::array<std::string, 2> DialogCaptions{"Popis", "O Programu"};

constexpr std::array MenuTitles{XK_s, XK_a, XK_n};

enum class Move { Steer, Enter, NewGame, Sounds, Description, HelpMenu, MenuWalk, Minimise, Escape, Tab, IdleKey };
// How often each move comes, in the order of the enum: mostly steering, now and then the rest.
constexpr std::array MoveWeights{30, 8, 6, 5, 4, 4, 6, 2, 8, 4, 10};

struct MemorySample {
    std::size_t bytes;
    std::size_t frames;  // presented by then
};

// The memory the game holds of its own must level off: the most it held over the later half
// of the samples may exceed the most over the earlier half by only a little for each frame of
// the later half. Steps taken now and then do not fail this; memory that grows with the frames does.
void ExpectMemoryToLevelOff(const std::vector<MemorySample>& samples)
{
    constexpr std::size_t SamplesAtLeast = 20;
    ASSERT_GE(samples.size(), SamplesAtLeast) << "too few readings of the game's memory";
    const auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    const auto mostOf = [](auto from, auto to) {
        return std::max_element(from, to, [](const auto& a, const auto& b) { return a.bytes < b.bytes; })->bytes;
    };
    const std::size_t earlier = mostOf(samples.begin(), middle);
    const std::size_t later = mostOf(middle, samples.end());
    const std::size_t frames = samples.back().frames - middle->frames;
    testing::Test::RecordProperty("memory_earlier_bytes", std::to_string(earlier));
    testing::Test::RecordProperty("memory_later_bytes", std::to_string(later));
    EXPECT_LE(later, earlier + frames * GrowthPerFrameAtMost)
        << "the game's own memory grows on: at most " << earlier << " bytes over the earlier half of the soak, "
        << later << " over the later half, in which " << frames << " frames came; from "
        << samples.front().bytes << " after the warm-up to " << samples.back().bytes << " at the end";
}

}  // namespace

class Soak : public PlayThrough {
protected:
    void Step(Move move, std::mt19937& random)
    {
        std::uniform_int_distribution<std::size_t> steer(0, SteeringKeys.size() - 1);
        std::uniform_int_distribution<std::size_t> idle(0, IdleKeys.size() - 1);
        std::uniform_int_distribution<int> holdMs(30, 600);
        switch (move) {
        case Move::Steer: {
            HeldKey held(Keys(), SteeringKeys[steer(random)]);
            Wait(std::chrono::milliseconds(holdMs(random)));
            break;
        }
        case Move::Enter: Keys().Tap(XK_Return); break;
        case Move::NewGame: Keys().Tap(XK_n, {XK_Control_L}); break;
        case Move::Sounds: Keys().Tap(XK_z, {XK_Control_L}); break;
        case Move::Description: Keys().Tap(XK_F1); break;
        case Move::HelpMenu:
            // Never left open: an open menu would turn the next keys into its commands.
            Keys().Tap(XK_n, {XK_Alt_L});
            Wait(100ms);
            if (std::bernoulli_distribution(0.5)(random)) {
                Keys().Tap(XK_o);
            } else {
                Keys().Tap(XK_Escape);
                Keys().Tap(XK_Escape);
            }
            break;
        case Move::MenuWalk: WalkTheMenuBar(random); break;
        case Move::Minimise: MinimiseAndRestore(random); break;
        case Move::Escape: Keys().Tap(XK_Escape); break;
        case Move::Tab: Keys().Tap(XK_Tab); break;
        case Move::IdleKey: Keys().Tap(IdleKeys[idle(random)]); break;
        }
    }

    // Into the menu bar with the keyboard and out again, the ways a player might; each ends with
    // the bar let go (or the description open), so that later keys choose no command in a menu.
    void WalkTheMenuBar(std::mt19937& random)
    {
        const KeySym title = MenuTitles[std::uniform_int_distribution<std::size_t>(0, MenuTitles.size() - 1)(random)];
        switch (std::uniform_int_distribution<int>(0, 3)(random)) {
        case 0:
            Keys().Tap(XK_Alt_L);
            Keys().Tap(std::bernoulli_distribution(0.5)(random) ? XK_Alt_L : XK_Escape);
            break;
        case 1:
            Keys().Tap(title, {XK_Alt_L});
            Wait(MenuOpens);
            Escapes(2);
            break;
        case 2:
            Keys().Tap(XK_Alt_L);
            Keys().Tap(XK_Right);
            Keys().Tap(XK_Right);
            Keys().Tap(XK_Escape);
            break;
        default:
            // F1 while the bar is walked: the description opens over it.
            Keys().Tap(title, {XK_Alt_L});
            Wait(MenuOpens);
            Keys().Tap(XK_Escape);
            Keys().Tap(XK_F1);
            break;
        }
    }

    // With a menu open or the bar walked, as when a player turns to something else for a moment.
    void MinimiseAndRestore(std::mt19937& random)
    {
        if (!TheGame().OtherWindows().empty())
            return;  // a dialog would go down with the window
        Display* display = Server().Connection();
        const Window window = TheGame().MainWindow();
        if (std::bernoulli_distribution(0.5)(random))
            Keys().Tap(XK_s, {XK_Alt_L});
        else
            Keys().Tap(XK_Alt_L);
        Wait(MenuOpens);
        Minimise(display, window);
        WaitUntil([&] { return !Viewable(display, window); }, WindowTimeout);
        Wait(std::chrono::milliseconds(std::uniform_int_distribution<int>(50, 500)(random)));
        Activate(display, window);
        WaitUntil([&] { return FocusedWindow(display) == window; }, WindowTimeout);
        Escapes(std::uniform_int_distribution<int>(0, 5)(random));
    }

    void Escapes(int count)
    {
        for (int i = 0; i < count; ++i)
            Keys().Tap(XK_Escape);
    }

    // Any window of the game besides the main window and its two dialogs is an error box.
    void ExpectNoErrorBox()
    {
        for (Window window : TheGame().OtherWindows()) {
            const std::string caption = WindowName(Server().Connection(), window);
            EXPECT_TRUE(caption == DialogCaptions[0] || caption == DialogCaptions[1])
                << "a window captioned \"" << caption << "\" opened";
        }
    }

    // Esc closes a dialog, but not while the focus is in the Description's text,
    // where random Tabs and arrows may have left it; Tab takes it back to OK.
    void CloseDialogs()
    {
        bool tabNext = false;
        WaitUntil(
            [&] {
                if (TheGame().OtherWindows().empty())
                    return true;
                Keys().Tap(tabNext ? XK_Tab : XK_Escape);
                tabNext = !tabNext;
                return false;
            },
            DialogCloseTimeout);
    }
};

TEST_F(Soak, AMinuteOfRandomPlayLeavesTheGameSound)
{
    Game& game = StartGame();
    const auto seed = static_cast<std::mt19937::result_type>(std::random_device{}());
    RecordProperty("seed", std::to_string(seed));
    SCOPED_TRACE("random seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::discrete_distribution<int> moves(MoveWeights.begin(), MoveWeights.end());
    std::uniform_int_distribution<int> pauseMs(20, 200);

    const auto start = std::chrono::steady_clock::now();
    auto nextCheck = start + CheckEvery;
    std::vector<MemorySample> memory;
    // Every move once first, so that what the game takes the first time it does each is in
    // before memory is read.
    for (std::size_t move = 0; move < MoveWeights.size(); ++move) {
        Step(static_cast<Move>(move), random);
        Wait(std::chrono::milliseconds(pauseMs(random)));
    }
    while (std::chrono::steady_clock::now() - start < SoakSpan) {
        Step(static_cast<Move>(moves(random)), random);
        Wait(std::chrono::milliseconds(pauseMs(random)));
        if (std::chrono::steady_clock::now() < nextCheck)
            continue;
        nextCheck += CheckEvery;
        ASSERT_TRUE(game.Running()) << "the game ended during the soak; its stderr:\n" << game.ErrorOutput();
        ExpectNoErrorBox();
        if (std::chrono::steady_clock::now() - start >= MemoryWarmUp)
            memory.push_back({OwnResidentBytes(game.Pid()), game.Frames()});
        if (HasFailure())
            return;
    }

    CloseDialogs();
    ASSERT_TRUE(game.OtherWindows().empty()) << "a window of the game does not close with Esc and Tab";
    Keys().Tap(XK_n, {XK_Control_L});
    EXPECT_TRUE(Moves()) << "after the soak Ctrl+N does not set the world moving";
    // Under the sanitizers the game runs slower, and freed memory is held back for a while
    // to catch late use: its frame rate and resident memory say nothing. LeakSanitizer
    // looks over its memory at the exit instead.
    if (!SanitizedGame) {
        // Paused, so that no bump moves the picture (a repaint of its own) while frames are counted.
        PauseAndSettle();
        ExpectFramesAtTheRefreshRate("after the soak");
        ExpectMemoryToLevelOff(memory);
    }
    Keys().Tap(XK_q, {XK_Control_L});
    ExpectCleanExit("Ctrl+Q after the soak");
}
