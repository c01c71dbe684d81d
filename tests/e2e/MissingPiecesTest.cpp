// A machine without a display, a sound device or a game controller: each gives
// its documented behaviour, never a crash.
#include "PlayThrough.h"
#include "harness/Scene.h"

#include <X11/keysym.h>

#include <algorithm>
#include <string>

namespace {

constexpr auto ExitTimeout = 10s;
constexpr auto ClampTimeout = 15s;

}  // namespace

class MissingPieces : public PlayThrough {
protected:
    void ExpectNoErrorBox()
    {
        EXPECT_TRUE(TheGame().OtherWindows().empty()) << "a window besides the game's opened: an error box?";
    }

    void QuitCleanly()
    {
        Keys().Tap(XK_q, {XK_Control_L});
        ExpectCleanExit("Ctrl+Q");
    }
};

TEST_F(MissingPieces, NoDisplayGivesOneLineOnStderrAndExitCodeOne)
{
    Game& game = StartGame(GameEnvironment{.display = false});
    const std::optional<ExitStatus> status = game.WaitForExit(ExitTimeout);
    ASSERT_TRUE(status) << "without a display the game does not end";
    EXPECT_TRUE(status->exited) << "the game died of signal " << status->code;
    EXPECT_FALSE(status->coreDumped);
    EXPECT_EQ(status->code, 1);
    const std::string errors = game.ErrorOutput();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << "stderr: " << errors;
    EXPECT_TRUE(!errors.empty() && errors.back() == '\n') << "stderr: " << errors;
}

struct SoundlessMachine {
    const char* name;
    GameEnvironment environment;
};

class NoSound : public MissingPieces, public testing::WithParamInterface<SoundlessMachine> {};

TEST_P(NoSound, LeavesTheGameRunningSilentlyWithoutAWord)
{
    Game& game = StartGame(GetParam().environment);
    ExpectNoErrorBox();
    Keys().Tap(XK_n, {XK_Control_L});
    EXPECT_TRUE(Moves()) << "Ctrl+N does not start the game";
    Keys().Tap(XK_z, {XK_Control_L});
    Keys().Tap(XK_z, {XK_Control_L});
    EXPECT_TRUE(Moves()) << "the game stops after the sounds were toggled";
    ExpectNoErrorBox();
    EXPECT_FALSE(std::filesystem::exists(game.AudioCapture())) << "sound went to the disk driver after all";
    QuitCleanly();
    EXPECT_EQ(game.ErrorOutput(), "") << "the game said something on stderr";
}

// With SDL_AUDIODRIVER unset SDL tries its drivers in its own order, and ALSA, finding no card,
// has its say unless it is stopped. A card name that exists nowhere makes every machine one
// without a sound card; the private session has no sound server either.
INSTANTIATE_TEST_SUITE_P(MissingPieces, NoSound,
                         testing::Values(SoundlessMachine{"UnknownDriverNamed", {.audioDriver = "nonexistent"}},
                                         SoundlessMachine{"NoCardWithSdlsOwnDrivers",
                                                          {.audioDriver = "", .more = {"ALSA_CARD=NoSuchCard"}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MissingPieces, NoControllerLeavesTheKeyboardSteering)
{
    StartGame();
    ExpectNoErrorBox();
    Keys().Tap(XK_n, {XK_Control_L});
    HeldKey right(Keys(), XK_Right);
    EXPECT_TRUE(WaitUntil([&] { return Handlebars() == RightmostBikeX; }, ClampTimeout))
        << "the keyboard does not steer when no controller is attached";
    ExpectNoErrorBox();
}
