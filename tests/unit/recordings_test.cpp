// The committed recordings: that they are what the synthesiser makes, that their headers are
// exactly as the sound list expects, and that they sound as described: measured, not listened to.

#include "tools/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadAsset(const std::string& name)
{
    std::ifstream in(std::string(CYKLOBUCH_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Low byte first, as WAV stores its numbers: 0x22 0x56 gives 0x5622, which is 22050. Both bytes
// must lie inside b.
std::uint32_t U16(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }
std::uint32_t U32(const Bytes& b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }
std::string Tag(const Bytes& b, std::size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header. The samples start here
// only because no other chunk comes between, which the header test checks.
constexpr std::size_t HeaderSize = 44;

// One channel of samples as fractions of full scale.
struct Mono {
    std::vector<double> x;
    double rate;

    std::size_t At(double seconds) const { return static_cast<std::size_t>(seconds * rate); }
};

// 8-bit WAV samples are unsigned with silence at 128, so byte 0 becomes -1 and byte 255 becomes
// 127/128. The size at byte 40 leaves out the pad byte, so padding is not taken for a sample.
Mono DroppingSamples(const Bytes& wav)
{
    Mono m{{}, 22050.0};
    for (std::size_t i = HeaderSize; i < HeaderSize + U32(wav, 40); ++i)
        m.x.push_back((wav[i] - 128.0) / 128.0);
    return m;
}

// A frame is 4 bytes, left then right: channel 1 of frame 10 starts at 44 + 40 + 2 = 86. The cast
// brings back the sign, so 0xFFFF reads as -1.
std::int16_t DogSample(const Bytes& wav, std::size_t frame, int channel)
{
    return static_cast<std::int16_t>(U16(wav, HeaderSize + frame * 4 + static_cast<std::size_t>(channel) * 2));
}

Mono DogSamples(const Bytes& wav)
{
    Mono m{{}, 44100.0};
    for (std::size_t f = 0; f < U32(wav, 40) / 4; ++f)
        m.x.push_back(DogSample(wav, f, 0) / 32768.0);
    return m;
}

// Mean square in decibels against full scale: a square wave at half scale gives about -6. The tiny
// added term keeps the logarithm finite for pure zeros, which come out as -3000.
double RmsDb(const Mono& m, double from, double to)
{
    double sum = 0.0;
    for (std::size_t i = m.At(from); i < m.At(to); ++i)
        sum += m.x[i] * m.x[i];
    return 10.0 * std::log10(sum / static_cast<double>(m.At(to) - m.At(from)) + 1e-300);
}

struct Periodicity {
    double hz;
    double strength;  // normalised autocorrelation at that period: 1 for a perfectly periodic signal
};

// The strongest period between lowHz and highHz, by autocorrelation, refined between lags.
Periodicity StrongestPeriod(const Mono& m, double from, double to, double lowHz, double highHz)
{
    const std::size_t begin = m.At(from);
    const std::size_t end = m.At(to);
    // The highest frequency sets the shortest lag: 380 to 900 Hz at a rate of 44100 gives lags 49
    // to 117. highHz must not exceed the rate, or minLag would be 0 and the loop's first lag would
    // wrap round.
    const auto minLag = static_cast<std::size_t>(m.rate / highHz);
    const auto maxLag = static_cast<std::size_t>(m.rate / lowHz) + 1;
    std::vector<double> r(maxLag + 2, 0.0);
    // Goes one lag further at each end, so that the best lag has both neighbours for the
    // refinement below.
    for (std::size_t lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (std::size_t i = begin; i + lag < end; ++i) {
            xy += m.x[i] * m.x[i + lag];
            xx += m.x[i] * m.x[i];
            yy += m.x[i + lag] * m.x[i + lag];
        }
        // Dividing by the energy of both stretches keeps the value between -1 and 1, however loud
        // the sound is.
        r[lag] = xy / std::sqrt(xx * yy);
    }
    std::size_t best = minLag;
    for (std::size_t lag = minLag; lag <= maxLag; ++lag)
        if (r[lag] > r[best])
            best = lag;
    const double a = r[best - 1], b = r[best], c = r[best + 1];
    // Puts a parabola through the three points and takes its top. With 0.80, 0.90 and 0.86 around
    // lag 95 the offset is 0.5 * -0.06 / -0.14, about 0.21, so the pitch is 463.2 Hz and not
    // 464.2. Points that do not curve downwards have no top, and the whole lag stands.
    const double offset = (a - 2.0 * b + c) < 0.0 ? 0.5 * (a - c) / (a - 2.0 * b + c) : 0.0;
    return {m.rate / (static_cast<double>(best) + offset), b};
}

// Share of the energy above a frequency, from the discrete Fourier transform of the whole sound.
double EnergyShareAbove(const Mono& m, double hz)
{
    const std::size_t n = m.x.size();
    std::vector<double> cosTable(n), sinTable(n);
    for (std::size_t k = 0; k < n; ++k) {
        cosTable[k] = std::cos(2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
        sinTable[k] = std::sin(2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n));
    }
    double above = 0.0, total = 0.0;
    for (std::size_t bin = 0; bin <= n / 2; ++bin) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            // The angle repeats every n steps, so the remainder finds the right entry in tables of
            // only n values.
            const std::size_t k = (bin * i) % n;
            re += m.x[i] * cosTable[k];
            im -= m.x[i] * sinTable[k];
        }
        // Only half the bins are computed, since for real samples the other half has the same
        // power. Bin 0 has no twin, nor has the middle bin when n is even.
        const double weight = (bin == 0 || 2 * bin == n) ? 1.0 : 2.0;  // the mirrored half
        const double power = weight * (re * re + im * im);
        total += power;
        if (static_cast<double>(bin) * m.rate / static_cast<double>(n) > hz)
            above += power;
    }
    return above / total;
}

struct Window {
    double from, to;  // seconds
    // Decibels in the loudness tables and hertz in the pitch table, with both limits allowed.
    double low, high;
};

// ---------------------------------------------------------------------------------------------

struct Recording {
    const char* file;
    std::function<Bytes()> make;
    std::uint32_t channels, rate, bits, blockAlign, byteRate, dataBytes;
};

// The expected numbers are written out and not taken from the synthesiser, so a changed format
// shows up even after the files are made again.
const Recording Recordings[] = {
    {"dropping.wav", MakeDroppingWav, 1, 22050, 8, 1, 22050, 3431},
    {"dog.wav", MakeDogWav, 2, 44100, 16, 4, 176400, 152400},
};

TEST(Recordings, CommittedFilesAreTheSynthesisersOutput)
{
    for (const Recording& r : Recordings) {
        SCOPED_TRACE(r.file);
        const Bytes committed = ReadAsset(r.file);
        const Bytes made = r.make();
        // Has to stop the test on a difference, because std::mismatch below reads as many bytes of
        // made as committed has.
        ASSERT_EQ(committed.size(), made.size());
        const auto diff = std::mismatch(committed.begin(), committed.end(), made.begin());
        EXPECT_TRUE(diff.first == committed.end())
            << "first difference at byte " << (diff.first - committed.begin())
            << "; run make_sounds on assets/ if the synthesiser was changed on purpose";
    }
}

TEST(Recordings, HeadersAreExactlyOneFormatAndOneDataChunk)
{
    for (const Recording& r : Recordings) {
        SCOPED_TRACE(r.file);
        const Bytes wav = ReadAsset(r.file);
        const std::size_t pad = r.dataBytes % 2;  // RIFF pads odd chunks to an even length
        ASSERT_EQ(wav.size(), HeaderSize + r.dataBytes + pad);
        EXPECT_EQ(Tag(wav, 0), "RIFF");
        // Counts everything after the first 8 bytes, pad included: 3468 for the dropping's file of
        // 3476 bytes. The data size at byte 40 leaves the pad out.
        EXPECT_EQ(U32(wav, 4), wav.size() - 8);
        EXPECT_EQ(Tag(wav, 8), "WAVE");
        EXPECT_EQ(Tag(wav, 12), "fmt ");
        EXPECT_EQ(U32(wav, 16), 16u);
        EXPECT_EQ(U16(wav, 20), 1u) << "PCM";
        EXPECT_EQ(U16(wav, 22), r.channels);
        EXPECT_EQ(U32(wav, 24), r.rate);
        EXPECT_EQ(U32(wav, 28), r.byteRate);
        EXPECT_EQ(U16(wav, 32), r.blockAlign);
        EXPECT_EQ(U16(wav, 34), r.bits);
        EXPECT_EQ(Tag(wav, 36), "data");
        EXPECT_EQ(U32(wav, 40), r.dataBytes);
    }
}

// ---------------------------------------------------------------------------------------------

class DogSound : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share one decoded recording and must only read
    // it.
    static void SetUpTestSuite()
    {
        wav_ = ReadAsset("dog.wav");
        dog_ = DogSamples(wav_);
    }

    static inline Bytes wav_;
    static inline Mono dog_;
};

TEST_F(DogSound, BothChannelsCarryTheSameSamples)
{
    ASSERT_EQ(dog_.x.size(), 38100u);
    std::size_t differing = 0;
    for (std::size_t f = 0; f < dog_.x.size(); ++f)
        differing += DogSample(wav_, f, 0) != DogSample(wav_, f, 1);
    EXPECT_EQ(differing, 0u);
}

TEST_F(DogSound, RisesFromSilenceHoldsLoudAndDiesAway)
{
    // A low limit of -200 still lies above the -3000 of pure zeros, so the first window must hold
    // at least one sample that is not 0.
    const Window loudness[] = {
        {0.000, 0.010, -200.0, -40.0},  // near silence before the cry
        {0.100, 0.150, -8.5, -6.0},     // at full level within 0.15 s
        {0.150, 0.300, -8.0, -6.0},
        {0.300, 0.450, -8.0, -6.0},
        {0.450, 0.600, -8.0, -6.0},
        {0.600, 0.750, -8.0, -6.0},
        {0.750, 0.840, -8.0, -6.0},
        {0.859, 0.864, -200.0, -25.0},  // gone by the end
    };
    for (const Window& w : loudness) {
        SCOPED_TRACE(testing::Message() << w.from << " s to " << w.to << " s");
        const double db = RmsDb(dog_, w.from, w.to);
        EXPECT_GE(db, w.low);
        EXPECT_LE(db, w.high);
    }
}

TEST_F(DogSound, IsHardLimitedIntoAnAlmostSquareWave)
{
    const auto extremes = std::minmax_element(dog_.x.begin(), dog_.x.end());
    const double low = *extremes.first;
    const double high = *extremes.second;
    // Comparing for equality works here because a 16-bit sample divided by 32768 is exact in a
    // double.
    EXPECT_EQ(low, -high) << "the same limit in both directions";
    EXPECT_GT(high, 0.40);
    EXPECT_LT(high, 0.50) << "a little under half of full scale";
    const auto atLimits =
        std::count_if(dog_.x.begin(), dog_.x.end(), [=](double v) { return v == low || v == high; });
    EXPECT_GT(static_cast<double>(atLimits) / static_cast<double>(dog_.x.size()), 0.5);
}

TEST_F(DogSound, IsVoicedAndItsPitchRisesFallsAndSettles)
{
    const Window pitch[] = {
        {0.10, 0.14, 600.0, 690.0},
        {0.18, 0.22, 600.0, 690.0},
        {0.26, 0.30, 600.0, 690.0},
        {0.40, 0.44, 430.0, 490.0},  // fallen to about 460 Hz
        {0.50, 0.54, 410.0, 510.0},
        {0.62, 0.66, 410.0, 510.0},
        {0.74, 0.78, 410.0, 510.0},
        {0.80, 0.84, 410.0, 510.0},
    };
    for (const Window& w : pitch) {
        SCOPED_TRACE(testing::Message() << w.from << " s to " << w.to << " s");
        // The floor of 380 Hz keeps a doubled period from winning: a voice at 690 Hz also repeats
        // at 345 Hz, and one at 510 Hz at 255 Hz, both outside the search.
        const Periodicity p = StrongestPeriod(dog_, w.from, w.to, 380.0, 900.0);
        EXPECT_GE(p.hz, w.low);
        EXPECT_LE(p.hz, w.high);
        EXPECT_GT(p.strength, 0.8) << "voiced";
    }
}

// ---------------------------------------------------------------------------------------------

class DroppingSound : public ::testing::Test {
protected:
    static void SetUpTestSuite() { dropping_ = DroppingSamples(ReadAsset("dropping.wav")); }

    static inline Mono dropping_;
};

TEST_F(DroppingSound, SwellsFromAQuietStartToItsPeakAndBack)
{
    const Window loudness[] = {
        {0.000, 0.010, -24.0, -18.0},
        {0.070, 0.090, -11.0, -7.5},
        {0.146, 0.156, -24.0, -18.0},
    };
    for (const Window& w : loudness) {
        SCOPED_TRACE(testing::Message() << w.from << " s to " << w.to << " s");
        const double db = RmsDb(dropping_, w.from, w.to);
        EXPECT_GE(db, w.low);
        EXPECT_LE(db, w.high);
    }
}

TEST_F(DroppingSound, IsAnUnvoicedHissMostlyAbove2kHz)
{
    ASSERT_EQ(dropping_.x.size(), 3431u);
    // For scale, noise spread evenly up to 11025 Hz, half the sample rate, would have about 0.82
    // of its energy above 2000 Hz.
    EXPECT_GT(EnergyShareAbove(dropping_, 2000.0), 0.8);
    // Noise repeats at no pitch a voice could have.
    EXPECT_LT(StrongestPeriod(dropping_, 0.03, 0.13, 80.0, 1000.0).strength, 0.3);
}

TEST_F(DroppingSound, AFewSamplesReachFullScale)
{
    // These are bytes 0 and 255, the ends of what 8 bits can hold. One or more shows that the full
    // range is used; no more than 20 out of 3431 shows that the peaks are not cut flat.
    const auto full = std::count_if(dropping_.x.begin(), dropping_.x.end(),
                                    [](double v) { return v <= -1.0 || v >= 127.0 / 128.0; });
    EXPECT_GE(full, 1);
    EXPECT_LE(full, 20);
}

}  // namespace
