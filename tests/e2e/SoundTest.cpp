// Running over a dog, heard and seen: the yelp in what the sound output wrote,
// silence with the sounds switched off, the yelp also when the sound device had
// fallen asleep in the quiet, the hit dog, the points and the bump.
#include "PlayThrough.h"
#include "harness/AudioCapture.h"
#include "harness/Autopilot.h"
#include "harness/ProcessFigures.h"
#include "harness/Scene.h"

#include <X11/keysym.h>

#include <algorithm>

namespace {

constexpr auto HitTimeout = 12000ms;
constexpr auto YelpSpan = 1200ms;  // the yelp lasts 0.86 s
// The sound output writes on as the game runs, which a busy machine may hold back.
constexpr auto YelpTimeout = 10s;
constexpr auto ReadEvery = 100ms;
constexpr double YelpLevelDbfs = -20.0;
constexpr double YelpLoudSecondsAtLeast = 0.5;
// The start scene is quiet: the device sleeps a second after it opened.
constexpr auto SleepTimeout = 10s;

struct SoundsSetting {
    const char* name;
    int ctrlZTaps;
    bool heard;
    bool afterASleep = false;
};

// SDL names the thread that mixes for an open device "SDLAudioP" and a number.
bool MixingThreadRuns(pid_t pid)
{
    const auto threads = ThreadSwitches(pid);
    return std::any_of(threads.begin(), threads.end(), [](const auto& thread) { return thread.first.starts_with("SDLAudioP"); });
}

}  // namespace

class RunningOverADog : public PlayThrough {
protected:
    Autopilot::Outcome PlayUntilADogIsHit()
    {
        Keys().Tap(XK_n, {XK_Control_L});
        Autopilot pilot(Server(), TheGame(), Keys());
        return pilot.RunOverADog(HitTimeout);
    }
};

TEST_F(RunningOverADog, ShowsTheHitDogScoresAndBumpsThePicture)
{
    Game& game = StartGame();
    const QImage start = game.Picture();
    const Autopilot::Outcome outcome = PlayUntilADogIsHit();
    ASSERT_TRUE(outcome.hit) << "no dog was run over: the picture never jumped up";
    EXPECT_TRUE(HitDogShown(outcome.atHit)) << "no hit dog in the picture as the dog was run over";
    EXPECT_TRUE(outcome.bumpEnded) << "the picture did not come back down after the bump";
    EXPECT_FALSE(SameBut(start.copy(ScoreText), game.Picture().copy(ScoreText), QRect()))
        << "the points text did not change";
}

class SoundsSettings : public RunningOverADog, public testing::WithParamInterface<SoundsSetting> {};

TEST_P(SoundsSettings, DecideWhetherTheYelpIsHeard)
{
    Game& game = StartGame();
    for (int tap = 0; tap < GetParam().ctrlZTaps; ++tap)
        Keys().Tap(XK_z, {XK_Control_L});
    if (GetParam().afterASleep) {
        // The disk driver makes its file as the device opens.
        ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(game.AudioCapture()); }, SleepTimeout))
            << "the sound device never opened";
        ASSERT_TRUE(WaitUntil([&] { return !MixingThreadRuns(game.Pid()); }, SleepTimeout))
            << "SDL's mixing thread still runs in the quiet of the start scene";
    }
    ASSERT_TRUE(PlayUntilADogIsHit().hit) << "no dog was run over: the picture never jumped up";

    if (GetParam().heard) {
        double loudest = 0.0;
        const auto deadline = std::chrono::steady_clock::now() + YelpTimeout;
        while (loudest < YelpLoudSecondsAtLeast && std::chrono::steady_clock::now() < deadline) {
            Wait(ReadEvery);
            loudest = AudioCapture(TheGame().AudioCapture()).LongestLoudStretch(YelpLevelDbfs);
        }
        EXPECT_GE(loudest, YelpLoudSecondsAtLeast) << "no yelp in the sound output";
    } else {
        // Silence has to last as long as the yelp would.
        Wait(YelpSpan);
        const AudioCapture capture(TheGame().AudioCapture());
        ASSERT_GT(capture.Seconds(), 0.0) << "the sound output wrote nothing at all";
        EXPECT_EQ(capture.Peak(), 0) << "sound with the sounds switched off";
    }
}

INSTANTIATE_TEST_SUITE_P(RunningOverADog, SoundsSettings,
                         testing::Values(SoundsSetting{"SoundsOnAtStart", 0, true},
                                         SoundsSetting{"SwitchedOffWithCtrlZ", 1, false},
                                         SoundsSetting{"SwitchedBackOn", 2, true},
                                         SoundsSetting{"HeardAfterTheDeviceSlept", 0, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });
