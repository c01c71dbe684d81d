// Steering with every key the player may use, up to the clamps at both sides.
// No game controller is attached here, so this is also the keyboard-only game.
#include "PlayThrough.h"
#include "harness/Scene.h"

#include <X11/keysym.h>

namespace {

constexpr auto ClampTimeout = 15s;
constexpr auto HoldSpan = 500ms;

// One case of the key test: numLock asks for a Num Lock tap first, and clamp is the handlebars' x
// at which the key must stop them. The name ends up in the test's name, so it may hold only
// letters, digits and underscores and must be unique.
struct SteeringKey {
    const char* name;
    KeySym key;
    bool numLock;
    int clamp;
};

}  // namespace

class Steering : public PlayThrough {};

class SteeringKeys : public Steering, public testing::WithParamInterface<SteeringKey> {};

TEST_P(SteeringKeys, HoldingTheKeyReachesTheClamp)
{
    const SteeringKey& steering = GetParam();
    StartGame();
    // Num Lock decides whether an X keypad key means a digit or a cursor key, and the keypad must
    // steer either way.
    if (steering.numLock)
        Keys().Tap(XK_Num_Lock);
    Keys().Tap(XK_n, {XK_Control_L});
    {
        // Its scope is the time the key is down: the key is let go at the closing brace, before
        // the last check.
        HeldKey held(Keys(), steering.key);
        EXPECT_TRUE(WaitUntil([&] { return Handlebars() == steering.clamp; }, ClampTimeout))
            << "holding " << steering.name << " leaves the handlebars at " << testing::PrintToString(Handlebars());
        // The wait above ends as soon as the clamp is seen, so going past it would show only a
        // little later.
        Wait(200ms);
        EXPECT_EQ(HandlebarsAtRest(), steering.clamp) << "the handlebars go past the clamp";
    }
    Wait(200ms);
    EXPECT_EQ(HandlebarsAtRest(), steering.clamp) << "the handlebars move after " << steering.name << " was let go";
}

INSTANTIATE_TEST_SUITE_P(Steering, SteeringKeys,
                         testing::Values(SteeringKey{"RightArrow", XK_Right, false, RightmostBikeX},
                                         SteeringKey{"L", XK_l, false, RightmostBikeX},
                                         SteeringKey{"Keypad6", XK_KP_6, false, RightmostBikeX},
                                         SteeringKey{"Keypad6WithNumLock", XK_KP_6, true, RightmostBikeX},
                                         SteeringKey{"LeftArrow", XK_Left, false, LeftmostBikeX},
                                         SteeringKey{"H", XK_h, false, LeftmostBikeX},
                                         SteeringKey{"Keypad4", XK_KP_4, false, LeftmostBikeX},
                                         SteeringKey{"Keypad4WithNumLock", XK_KP_4, true, LeftmostBikeX}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Steering, BothDirectionsTogetherCancel)
{
    StartGame();
    // Both held before the game runs: pressed one after the other while it runs, a
    // frame may come between the two presses.
    HeldKey left(Keys(), XK_Left);
    // An arrow against a letter, so the two must cancel across the kinds of key too.
    HeldKey right(Keys(), XK_l);
    Keys().Tap(XK_Return);
    Wait(HoldSpan);
    EXPECT_EQ(HandlebarsAtRest(), StartBikeX);
}

TEST_F(Steering, PausedGameIgnoresTheKeysUntilItRuns)
{
    StartGame();
    HeldKey right(Keys(), XK_Right);
    Wait(HoldSpan);
    EXPECT_EQ(HandlebarsAtRest(), StartBikeX) << "the handlebars moved while the game was paused";
    // The steering key is not pressed again after Enter, so the game has to act on a key that was
    // already down.
    Keys().Tap(XK_Return);
    EXPECT_TRUE(WaitUntil([&] { return Handlebars() == RightmostBikeX; }, ClampTimeout))
        << "the key held through the pause does not steer once the game runs";
}
