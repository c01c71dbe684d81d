// The sound device over SDL's own drivers. The disk driver writes what is mixed to a file; the
// tests read it back and take it apart into the plays that made it.

#include "InsistingDevice.h"
#include "sound/DXSound.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Signal = std::vector<std::int32_t>;  // one channel of 16-bit samples at the device's rate
using Clock = std::chrono::steady_clock;

constexpr int DroppingIndex = 0;
constexpr int DogIndex = 1;

Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes Asset(const char* name) { return ReadFile(std::filesystem::path(CYKLOBUCH_SOURCE_DIR) / "assets" / name); }

// Sets an environment variable for as long as it lives.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        if (const char* old = SDL_getenv(name))
            old_ = old;
        SDL_setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() { SDL_setenv(name_, old_ ? old_->c_str() : "", 1); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

constexpr int Stereo = 2;

// The first channel of interleaved 16-bit frames: the left one, in stereo.
Signal FirstChannel(const std::uint8_t* bytes, std::size_t size, int channels = Stereo)
{
    const std::size_t frame = 2 * static_cast<std::size_t>(channels);
    Signal first;
    for (std::size_t at = 0; at + frame <= size; at += frame) {
        std::int16_t sample;
        std::memcpy(&sample, bytes + at, sizeof sample);
        first.push_back(sample);
    }
    return first;
}

// The recording as the device holds it, converted to the device's format.
Signal DeviceSamples(const Bytes& wav, int channels = Stereo)
{
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    if (chunk == nullptr)
        return {};
    Signal samples = FirstChannel(chunk->abuf, chunk->alen, channels);
    Mix_FreeChunk(chunk);
    return samples;
}

// For the tests that read the mixer themselves: a device that stays awake through them.
constexpr std::chrono::hours NeverSleeps{1};
// For the tests of the sleep: a device that sleeps almost as soon as it falls quiet.
constexpr std::chrono::milliseconds SleepsSoon{50};
constexpr int WaitPolls = 1000;  // of 10 ms each

void WaitUntilQuiet(TDXSound& sound)
{
    for (int polls = 0; sound.Playing() > 0 && polls < WaitPolls; ++polls)
        SDL_Delay(10);
}

bool WaitUntilAsleep(const TDXSound& sound)
{
    for (int polls = 0; sound.Awake() && polls < WaitPolls; ++polls)
        SDL_Delay(10);
    return !sound.Awake();
}

std::size_t FirstSound(const Signal& mix)
{
    std::size_t i = 0;
    while (i < mix.size() && mix[i] == 0)
        ++i;
    return i;
}

// Where a play of `sound` starts in `mix`: the offset near `guess` at which one stretch of the
// sound fits the mix best, by least squares.
std::size_t FindPlay(const Signal& mix, const Signal& sound, std::size_t guess, std::size_t stretchBegin,
                     std::size_t stretchEnd)
{
    constexpr std::size_t Reach = 8192;
    std::size_t bestOffset = 0;
    std::int64_t best = std::numeric_limits<std::int64_t>::max();
    for (std::size_t offset = guess > Reach ? guess - Reach : 0;
         offset <= guess + Reach && offset + stretchEnd <= mix.size(); ++offset) {
        std::int64_t error = 0;
        for (std::size_t i = stretchBegin; i < stretchEnd && error < best; ++i) {
            const std::int64_t d = mix[offset + i] - sound[i];
            error += d * d;
        }
        if (error < best) {
            best = error;
            bestOffset = offset;
        }
    }
    return bestOffset;
}

Signal Without(Signal mix, const Signal& sound, std::size_t at)
{
    for (std::size_t i = 0; i < sound.size() && at + i < mix.size(); ++i)
        mix[at + i] -= sound[i];
    return mix;
}

struct Play {
    const Signal& sound;
    std::size_t at;
};

// What the mixer makes of these plays: their sum, clipped to 16 bits.
Signal Mixed(std::size_t length, std::initializer_list<Play> plays)
{
    Signal mix(length, 0);
    for (const Play& play : plays)
        for (std::size_t i = 0; i < play.sound.size() && play.at + i < length; ++i)
            mix[play.at + i] = std::clamp(mix[play.at + i] + play.sound[i], -32768, 32767);
    return mix;
}

// The largest difference between two signals of the same length.
std::int32_t Mismatch(const Signal& a, const Signal& b)
{
    std::int32_t worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

// Each test opens the device on SDL's disk driver, which writes the mix to a file of its own.
class SoundDevice : public ::testing::Test {
protected:
    SoundDevice()
        : capturePath_(std::filesystem::temp_directory_path() /
                       ("cyklobuch-sound-" +
                        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".raw")),
          driver_("SDL_AUDIODRIVER", "disk"),
          file_("SDL_DISKAUDIOFILE", capturePath_.string())
    {
    }

    void TearDown() override
    {
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the device closes what it opened";
        std::error_code ignored;
        std::filesystem::remove(capturePath_, ignored);
    }

    // The mix as written, once the device is closed: its first channel, after checking that the
    // others are the same, as they are for every sound played centred.
    Signal Capture(int channels = Stereo)
    {
        const Bytes raw = ReadFile(capturePath_);
        const std::size_t frame = 2 * static_cast<std::size_t>(channels);
        std::size_t offCentre = 0;
        for (std::size_t at = 0; at + frame <= raw.size(); at += frame)
            offCentre += std::memcmp(&raw[at], &raw[at + 2], frame - 2) != 0;
        EXPECT_EQ(offCentre, 0u) << "the channels differ";
        return FirstChannel(raw.data(), raw.size(), channels);
    }

    static void ExpectDeviceFormat()
    {
        int rate = 0, channels = 0;
        Uint16 format = 0;
        ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
        ASSERT_EQ(rate, 44100);
        ASSERT_EQ(format, AUDIO_S16SYS);
        ASSERT_EQ(channels, 2);
    }

    const Bytes dropping_ = Asset("dropping.wav");
    const Bytes dog_ = Asset("dog.wav");

private:
    std::filesystem::path capturePath_;
    ScopedEnv driver_;
    ScopedEnv file_;
};

// Stretches of the dog to find a play by: its onset, before a second play 0.2 s later can
// begin, and its middle, after a dropping started with it has ended.
constexpr std::size_t DogOnset[] = {2000, 6000};
constexpr std::size_t DogMiddle[] = {12000, 16000};

TEST_F(SoundDevice, ASecondPlayOfTheSameSoundOverlapsTheFirstAndBothPlayToTheirEnds)
{
    Signal dog;
    {
        TDXSound sound(NeverSleeps);
        sound.Open();
        ASSERT_TRUE(sound.Initialized());
        ExpectDeviceFormat();
        TDXWaveList list(sound);
        list.Add(dropping_);
        list.Add(dog_);
        dog = DeviceSamples(dog_);
        list.Play(DogIndex);
        SDL_Delay(200);
        list.Play(DogIndex);
        WaitUntilQuiet(sound);
    }
    // Same format as the device's, so the device holds the recording sample for sample.
    ASSERT_TRUE(dog == FirstChannel(dog_.data() + 44, dog_.size() - 44));

    const Signal mix = Capture();
    const std::size_t first = FindPlay(mix, dog, FirstSound(mix), DogOnset[0], DogOnset[1]);
    const Signal rest = Without(mix, dog, first);
    const std::size_t second = FindPlay(rest, dog, FirstSound(rest), DogOnset[0], DogOnset[1]);

    EXPECT_GT(second, first);
    EXPECT_LT(second - first, dog.size()) << "the second play began while the first went on";
    ASSERT_GE(mix.size(), second + dog.size()) << "the capture holds both plays to their ends";
    EXPECT_LE(Mismatch(mix, Mixed(mix.size(), {{dog, first}, {dog, second}})), 1)
        << "the mix is the two whole plays and nothing else";
}

TEST_F(SoundDevice, TwoSoundsStartedTogetherBothPlayEachAtItsOwnRate)
{
    Signal dog, dropping;
    {
        TDXSound sound(NeverSleeps);
        sound.Open();
        ASSERT_TRUE(sound.Initialized());
        ExpectDeviceFormat();
        TDXWaveList list(sound);
        list.Add(dropping_);
        list.Add(dog_);
        dog = DeviceSamples(dog_);
        dropping = DeviceSamples(dropping_);
        list.Play(DogIndex);
        list.Play(DroppingIndex);
        WaitUntilQuiet(sound);
    }
    // 3431 samples at 22050 Hz last as long as twice as many at the device's 44100 Hz.
    EXPECT_NEAR(static_cast<double>(dropping.size()), 2.0 * 3431, 4.0);

    const Signal mix = Capture();
    const std::size_t dogAt = FindPlay(mix, dog, FirstSound(mix), DogMiddle[0], DogMiddle[1]);
    const Signal rest = Without(mix, dog, dogAt);
    const std::size_t droppingAt = FindPlay(rest, dropping, FirstSound(rest), 0, dropping.size());

    ASSERT_GE(mix.size(), dogAt + dog.size());
    EXPECT_LE(Mismatch(mix, Mixed(mix.size(), {{dog, dogAt}, {dropping, droppingAt}})), 1)
        << "the mix is the two whole plays and nothing else";
}

TEST_F(SoundDevice, MutingSilencesAPlayWithoutStoppingIt)
{
    Signal dog;
    {
        TDXSound sound(NeverSleeps);
        sound.Open();
        ASSERT_TRUE(sound.Initialized());
        TDXWaveList list(sound);
        list.Add(dropping_);
        list.Add(dog_);
        dog = DeviceSamples(dog_);
        list.Play(DogIndex);
        SDL_Delay(150);
        sound.SetMuted(true);
        SDL_Delay(300);
        sound.SetMuted(false);
        WaitUntilQuiet(sound);
    }
    const Signal mix = Capture();
    const std::size_t start = FindPlay(mix, dog, FirstSound(mix), 1000, 4000);
    ASSERT_GE(mix.size(), start + dog.size());

    std::size_t longestSilence = 0;
    for (std::size_t i = start, run = 0; i < start + dog.size(); ++i) {
        run = mix[i] == 0 ? run + 1 : 0;
        longestSilence = std::max(longestSilence, run);
    }
    EXPECT_GT(longestSilence, 4410u) << "more than 0.1 s of silence while muted";

    // After the mute the play goes on where it would have been, not from where it paused.
    const std::size_t tail = dog.size() - 6000;
    std::size_t differing = 0;
    for (std::size_t i = tail; i < dog.size(); ++i)
        differing += mix[start + i] != dog[i];
    EXPECT_EQ(differing, 0u);
}

// How late a play may start in what a device writes from the moment it opens for it: at once,
// with room for a busy machine, and still too little for a play that waits for anything else.
constexpr std::size_t StartsWithinSamples = 4410;  // 0.1 s

TEST_F(SoundDevice, APlayAskedForBeforeTheDeviceOpensPlaysWholeOnceItIs)
{
    Signal dog;
    {
        TDXSound sound(NeverSleeps);
        TDXWaveList list(sound);
        list.Add(dropping_);
        list.Add(dog_);
        list.Play(DogIndex);
        sound.Open();
        ASSERT_TRUE(sound.Initialized());
        dog = DeviceSamples(dog_);
        WaitUntilQuiet(sound);
    }
    const Signal mix = Capture();
    const std::size_t at = FindPlay(mix, dog, FirstSound(mix), DogOnset[0], DogOnset[1]);
    EXPECT_LE(at, StartsWithinSamples) << "the play did not start as the device opened";
    ASSERT_GE(mix.size(), at + dog.size());
    EXPECT_LE(Mismatch(mix, Mixed(mix.size(), {{dog, at}})), 1) << "the mix is the one whole play and nothing else";
}

// A device that has slept wakes for the next play: SDL's audio let go meanwhile, the play
// heard from the start of what the woken device writes (the disk driver starts its file anew
// as it opens), to its end, and muted if the last word was mute, said before the sleep or
// during it. SDL_mixer keeps its volume through a close, so only a change during the sleep
// shows whether the woken device is told.
TEST_F(SoundDevice, ASleepingDeviceWakesForAPlayAndStartsItAtOnce)
{
    const struct {
        const char* what;
        bool mutedBefore;
        bool mutedAsleep;
    } cases[] = {
        {"not muted", false, false},
        {"muted before the sleep", true, true},
        {"muted during the sleep", false, true},
        {"unmuted during the sleep", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Signal dog;
        {
            TDXSound sound(SleepsSoon);
            TDXWaveList list(sound);
            list.Add(dropping_);
            list.Add(dog_);
            sound.Open();
            ASSERT_TRUE(sound.Initialized());
            dog = DeviceSamples(dog_);
            sound.SetMuted(c.mutedBefore);
            ASSERT_TRUE(WaitUntilAsleep(sound)) << "the device never slept in the quiet";
            EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's audio, mixing thread and all, goes while it sleeps";
            sound.SetMuted(c.mutedAsleep);

            list.Play(DogIndex);
            ASSERT_EQ(sound.Playing(), 1) << "the play did not wake the device";
            ASSERT_TRUE(WaitUntilAsleep(sound)) << "the device did not sleep again after the play";
        }
        const Signal mix = Capture();
        ASSERT_GE(mix.size(), dog.size()) << "the woken device wrote less than the play";
        const bool silent = std::all_of(mix.begin(), mix.end(), [](std::int32_t sample) { return sample == 0; });
        if (c.mutedAsleep) {
            EXPECT_TRUE(silent) << "the woken device was not muted";
            continue;
        }
        ASSERT_FALSE(silent) << "the woken device was muted";
        const std::size_t at = FindPlay(mix, dog, FirstSound(mix), DogOnset[0], DogOnset[1]);
        EXPECT_LE(at, StartsWithinSamples) << "the play started late after the wake";
        ASSERT_GE(mix.size(), at + dog.size()) << "the device fell asleep before the play ended";
        EXPECT_LE(Mismatch(mix, Mixed(mix.size(), {{dog, at}})), 1) << "the mix is the one whole play, at full volume";
    }
}

// How long a recording plays on the open device, to the millisecond below.
std::chrono::milliseconds PlayLength(const Bytes& wav)
{
    int rate = 0;
    if (Mix_QuerySpec(&rate, nullptr, nullptr) == 0)
        return {};
    return std::chrono::milliseconds(static_cast<long long>(DeviceSamples(wav).size()) * 1000 / rate);
}

// The device sleeps only once the last sound has been over for the whole quiet the game gives
// it: counted from the end of the play that ends last, not from the start of the one asked for
// last. The quiet is measured from no later than that end (a play's length after it was asked
// for) to no sooner than the sleep (when the test finds the device asleep), so a busy machine
// can only lengthen it; a quiet counted from a start falls short by the play's length.
TEST_F(SoundDevice, TheDeviceStaysAwakeAFullSecondAfterTheLastSoundEnds)
{
    const struct {
        const char* what;
        std::vector<int> plays;
    } cases[] = {
        {"one play", {DogIndex}},
        {"a short play started after a long one", {DogIndex, DroppingIndex}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TDXSound sound;
        TDXWaveList list(sound);
        list.Add(dropping_);
        list.Add(dog_);
        sound.Open();
        ASSERT_TRUE(sound.Initialized());
        const Bytes* const wavs[] = {&dropping_, &dog_};

        Clock::time_point lastEnd;
        for (const int index : c.plays) {
            const std::chrono::milliseconds length = PlayLength(*wavs[index]);
            ASSERT_GT(length.count(), 0);
            lastEnd = std::max(lastEnd, Clock::now() + length);
            list.Play(index);
        }
        ASSERT_TRUE(WaitUntilAsleep(sound)) << "the device did not sleep after the plays";
        const auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastEnd);
        EXPECT_GE(quiet, TDXSound::QuietBeforeSleep)
            << "the device slept " << quiet.count() << " ms after the last play ended";
    }
}

// A device may wake in another format than it slept in, say on other headphones, without the
// game asking for it: the device insists. The recordings, first decoded for the first format,
// then play at the pitch and speed they have: the mix is the recording as SDL converts it for
// the new format, sample for sample, and lasts as long as the recording.
TEST_F(SoundDevice, AfterWakingInAnotherFormatPlaysKeepTheirPitchAndSpeed)
{
    if (!InsistingDevice::Available())
        GTEST_SKIP() << "a device in another format cannot be stood in for on this platform";
    const struct {
        const char* what;
        int rate;
        int channels;
    } formats[] = {{"22050 Hz mono", 22050, 1}, {"48000 Hz stereo", 48000, Stereo}};
    for (const auto& format : formats) {
        SCOPED_TRACE(format.what);
        Signal dog;
        {
            TDXSound sound(SleepsSoon);
            TDXWaveList list(sound);
            list.Add(dropping_);
            list.Add(dog_);
            sound.Open();
            ASSERT_TRUE(sound.Initialized());
            ExpectDeviceFormat();
            ASSERT_TRUE(WaitUntilAsleep(sound)) << "the device never slept in the quiet";

            const InsistingDevice insisting(format.rate, format.channels);
            list.Play(DogIndex);
            ASSERT_EQ(sound.Playing(), 1) << "the play did not wake the device";
            int rate = 0, channels = 0;
            ASSERT_NE(Mix_QuerySpec(&rate, nullptr, &channels), 0);
            ASSERT_EQ(rate, format.rate) << "the device did not wake in the other format";
            ASSERT_EQ(channels, format.channels) << "the device did not wake in the other format";
            dog = DeviceSamples(dog_, channels);
            ASSERT_TRUE(WaitUntilAsleep(sound)) << "the device did not sleep again after the play";
        }
        // The recording: 16-bit stereo at 44100 Hz, after a 44-byte header.
        const double recordedSeconds = static_cast<double>(dog_.size() - 44) / (44100 * Stereo * 2);
        EXPECT_NEAR(static_cast<double>(dog.size()), recordedSeconds * format.rate, 2.0)
            << "SDL's conversion changed the recording's length";

        const Signal mix = Capture(format.channels);
        const std::size_t at = FindPlay(mix, dog, FirstSound(mix), DogOnset[0], DogOnset[1]);
        ASSERT_GE(mix.size(), at + dog.size()) << "the play did not last as long as the recording";
        EXPECT_LE(Mismatch(mix, Mixed(mix.size(), {{dog, at}})), 1)
            << "the mix is not the recording at the device's rate: its pitch and speed changed";
    }
}

TEST_F(SoundDevice, PlaysBeyondTheFirstChannelsAllStartAndChannelsAreReused)
{
    constexpr int Plays = 12;  // more than SDL_mixer's 8 channels to begin with
    TDXSound sound(NeverSleeps);
    sound.Open();
    ASSERT_TRUE(sound.Initialized());
    TDXWaveList list(sound);
    list.Add(dropping_);
    ASSERT_LT(Mix_AllocateChannels(-1), Plays);

    for (int k = 0; k < Plays; ++k)
        list.Play(DroppingIndex);
    EXPECT_EQ(sound.Playing(), Plays);
    const int grown = Mix_AllocateChannels(-1);
    EXPECT_EQ(grown, Plays);

    WaitUntilQuiet(sound);
    for (int k = 0; k < Plays; ++k)
        list.Play(DroppingIndex);
    EXPECT_EQ(sound.Playing(), Plays);
    EXPECT_EQ(Mix_AllocateChannels(-1), grown) << "finished channels are taken again";
}

TEST_F(SoundDevice, RequestsThatCannotPlayDoNothing)
{
    TDXSound sound(NeverSleeps);
    sound.Open();
    ASSERT_TRUE(sound.Initialized());
    TDXWaveList list(sound);
    const Bytes notAWave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'J', 'U', 'N', 'K'};
    list.Add(notAWave);
    list.Add({});
    list.Add(dropping_);
    EXPECT_EQ(list.Count(), 3) << "an item that failed to load keeps its place";

    const struct {
        int index;
        bool plays;
    } requests[] = {{-1, false}, {0, false}, {1, false}, {2, true}, {3, false}, {1000, false}};
    for (const auto& r : requests) {
        SCOPED_TRACE(testing::Message() << "index " << r.index);
        list.Play(r.index);
        EXPECT_EQ(sound.Playing(), r.plays ? 1 : 0);
        Mix_HaltChannel(-1);
    }
}

TEST(SoundWithoutDevice, StartsSilentAndEveryCallIsHarmless)
{
    const struct {
        const char* why;
        const char* driver;
        const char* file;
    } cases[] = {
        {"no such driver", "nonexistent", ""},
        {"a driver that cannot open its device", "disk", "/nonexistent-folder/capture.raw"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const ScopedEnv driver("SDL_AUDIODRIVER", c.driver);
        const ScopedEnv file("SDL_DISKAUDIOFILE", c.file);
        TDXSound sound;
        sound.Open();
        EXPECT_FALSE(sound.Initialized());
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "nothing left half open";

        TDXWaveList list(sound);
        list.Add(Asset("dog.wav"));
        EXPECT_EQ(list.Count(), 1);
        list.Play(0);
        list.Play(5);
        sound.SetMuted(true);
        sound.SetMuted(false);
        EXPECT_EQ(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "the mixer is not open";
    }
}

}  // namespace
