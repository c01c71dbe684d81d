#include "tools/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

// The committed recordings must be reproducible bit for bit, so everything here uses only
// operations IEEE 754 rounds exactly (+ - * / sqrt floor ldexp), our own integer generator and
// our own sine and exponential; no libm transcendental, no std:: distribution.

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Ln2 = 0.69314718055994530942;
constexpr double Ln10 = 2.30258509299404568402;

// ---------------------------------------------------------------------------------------------
// Arithmetic

double Sine(double x)
{
    const double turns = std::floor(x / (2.0 * Pi) + 0.5);
    double r = x - turns * (2.0 * Pi);
    if (r > Pi / 2.0) {
        r = Pi - r;
    } else if (r < -Pi / 2.0) {
        r = -Pi - r;
    }
    // Taylor series to r^17: below 1e-12 on [-pi/2, pi/2].
    const double r2 = r * r;
    double term = r;
    double sum = r;
    for (int k = 1; k <= 8; ++k) {
        term = term * -r2 / static_cast<double>((2 * k) * (2 * k + 1));
        sum += term;
    }
    return sum;
}

double Cosine(double x) { return Sine(x + Pi / 2.0); }

double Exp(double x)
{
    const double k = std::floor(x / Ln2 + 0.5);
    const double r = x - k * Ln2;  // |r| <= ln2 / 2
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 14; ++n) {
        term = term * r / static_cast<double>(n);
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));
}

double DbToGain(double db) { return Exp(db * Ln10 / 20.0); }

// Raised-cosine ease from 0 at u <= 0 to 1 at u >= 1.
double Smooth(double u)
{
    if (u <= 0.0)
        return 0.0;
    if (u >= 1.0)
        return 1.0;
    return 0.5 - 0.5 * Cosine(Pi * u);
}

double Round(double x) { return std::floor(x + 0.5); }

// splitmix64: tiny, well mixed, and the same everywhere.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next()
    {
        state_ += 0x9E3779B97F4A7C15u;
        std::uint64_t z = state_;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }

    // Sum of four uniforms: close enough to normal, unit variance; each draw in its own
    // statement so the order of the draws is fixed.
    double Gauss()
    {
        double sum = Uniform();
        sum += Uniform();
        sum += Uniform();
        sum += Uniform();
        return (sum - 2.0) * std::sqrt(3.0);
    }

private:
    std::uint64_t state_;
};

// A value that glides between breakpoints (time, value) with raised-cosine easing.
class Contour {
public:
    struct Point {
        double time;
        double value;
    };

    Contour(std::initializer_list<Point> points) : points_(points) {}
    explicit Contour(std::vector<Point> points) : points_(std::move(points)) {}

    double At(double t) const
    {
        if (t <= points_.front().time)
            return points_.front().value;
        for (std::size_t i = 1; i < points_.size(); ++i) {
            const Point& a = points_[i - 1];
            const Point& b = points_[i];
            if (t < b.time)
                return a.value + (b.value - a.value) * Smooth((t - a.time) / (b.time - a.time));
        }
        return points_.back().value;
    }

private:
    std::vector<Point> points_;
};

// Two-pole resonator with unity gain at 0 Hz, the building block of a formant cascade.
class Resonator {
public:
    void Tune(double freq, double bandwidth, double rate)
    {
        const double r = Exp(-Pi * bandwidth / rate);
        c_ = -(r * r);
        b_ = 2.0 * r * Cosine(2.0 * Pi * freq / rate);
        a_ = 1.0 - b_ - c_;
    }

    double Step(double x)
    {
        const double y = a_ * x + b_ * y1_ + c_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double a_ = 1.0, b_ = 0.0, c_ = 0.0;
    double y1_ = 0.0, y2_ = 0.0;
};

// Direct-form biquad, designed after the usual audio cookbook formulas.
class Biquad {
public:
    static Biquad HighPass(double freq, double q, double rate)
    {
        const double w = 2.0 * Pi * freq / rate;
        const double cw = Cosine(w);
        const double alpha = Sine(w) / (2.0 * q);
        return Biquad((1.0 + cw) / 2.0, -(1.0 + cw), (1.0 + cw) / 2.0, 1.0 + alpha, -2.0 * cw, 1.0 - alpha);
    }

    // 0 dB at the centre frequency.
    static Biquad BandPass(double freq, double q, double rate)
    {
        const double w = 2.0 * Pi * freq / rate;
        const double alpha = Sine(w) / (2.0 * q);
        return Biquad(alpha, 0.0, -alpha, 1.0 + alpha, -2.0 * Cosine(w), 1.0 - alpha);
    }

    double Step(double x)
    {
        const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    Biquad(double b0, double b1, double b2, double a0, double a1, double a2)
        : b0_(b0 / a0), b1_(b1 / a0), b2_(b2 / a0), a1_(a1 / a0), a2_(a2 / a0) {}

    double b0_, b1_, b2_, a1_, a2_;
    double x1_ = 0.0, x2_ = 0.0, y1_ = 0.0, y2_ = 0.0;
};

double Rms(const std::vector<double>& x)
{
    double sum = 0.0;
    for (double v : x)
        sum += v * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// Short-term RMS of x, smoothed forwards and backwards so it does not lag, and weighted so the
// first and last milliseconds are not read as quiet.
std::vector<double> Envelope(const std::vector<double>& x, double rate, double seconds)
{
    const double keep = Exp(-1.0 / (seconds * rate));
    std::vector<double> power(x.size());
    double p = 0.0;
    double weight = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        p = keep * p + (1.0 - keep) * x[i] * x[i];
        weight = keep * weight + (1.0 - keep);
        power[i] = p / weight;
    }
    p = 0.0;
    weight = 0.0;
    for (std::size_t i = x.size(); i-- > 0;) {
        p = keep * p + (1.0 - keep) * power[i];
        weight = keep * weight + (1.0 - keep);
        power[i] = std::sqrt(p / weight);
    }
    return power;
}

// ---------------------------------------------------------------------------------------------
// RIFF WAVE

void PutU16(std::vector<std::uint8_t>& out, unsigned v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFFu));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFFu));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    PutU16(out, v & 0xFFFFu);
    PutU16(out, v >> 16);
}

void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5])
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<std::uint8_t>(tag[k]));
}

std::vector<std::uint8_t> Wave(unsigned channels, std::uint32_t rate, unsigned bits,
                               const std::vector<std::uint8_t>& data)
{
    const unsigned blockAlign = channels * bits / 8;
    const auto dataSize = static_cast<std::uint32_t>(data.size());
    const std::uint32_t pad = dataSize & 1u;  // RIFF keeps every chunk at an even length
    std::vector<std::uint8_t> out;
    out.reserve(44 + data.size() + pad);
    PutTag(out, "RIFF");
    PutU32(out, 4 + (8 + 16) + (8 + dataSize + pad));
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, channels);
    PutU32(out, rate);
    PutU32(out, rate * blockAlign);
    PutU16(out, blockAlign);
    PutU16(out, bits);
    PutTag(out, "data");
    PutU32(out, dataSize);
    out.insert(out.end(), data.begin(), data.end());
    if (pad != 0)
        out.push_back(0);
    return out;
}

// ---------------------------------------------------------------------------------------------
// The dropping: a wet "pssht" spoken through the teeth.

constexpr int DroppingRate = 22050;
constexpr int DroppingSamples = 3431;

std::vector<std::uint8_t> SynthesiseDropping()
{
    constexpr double Rate = DroppingRate;
    constexpr double Length = DroppingSamples / Rate;
    constexpr double PeakTime = 0.08;
    constexpr double ClicksPerSecond = 320.0;
    constexpr double ClickShare = 0.55;  // RMS of the spit against the hiss
    constexpr double Wobble = 0.12;      // depth of the bubbling
    constexpr auto Size = static_cast<std::size_t>(DroppingSamples);
    Rng rng(0x5053'5348'5421ull);

    // "s" is a high hiss, "sh" a lower, rounder one; the sound slides from one to the other.
    Biquad sBand = Biquad::BandPass(6200.0, 0.8, Rate);
    Biquad shBand = Biquad::BandPass(3100.0, 1.8, Rate);
    Biquad shUpper = Biquad::BandPass(4600.0, 2.2, Rate);
    const Contour sToSh{{0.0, 0.15}, {0.025, 0.15}, {0.095, 0.85}, {Length, 0.7}};
    // Bubbling: a slow random swell of the hiss.
    Resonator wobbleFilter;
    wobbleFilter.Tune(0.0, 90.0, Rate);
    // Spit: sparse clicks ringing at a few mouth resonances.
    Resonator clickRing[3];
    clickRing[0].Tune(2900.0, 500.0, Rate);
    clickRing[1].Tune(4300.0, 700.0, Rate);
    clickRing[2].Tune(6100.0, 900.0, Rate);

    std::vector<double> hiss(Size);
    std::vector<double> wobble(Size);
    std::vector<double> clicks(Size);
    for (std::size_t n = 0; n < Size; ++n) {
        const double t = static_cast<double>(n) / Rate;
        const double noise = rng.Gauss();
        const double mix = sToSh.At(t);
        const double sh = shBand.Step(noise) + 0.6 * shUpper.Step(noise);
        hiss[n] = (1.0 - mix) * sBand.Step(noise) + mix * 1.3 * sh;
        wobble[n] = wobbleFilter.Step(rng.Gauss());

        double kick[3] = {0.0, 0.0, 0.0};
        if (rng.Uniform() < ClicksPerSecond / Rate) {
            const double size = rng.Uniform();
            const auto which = static_cast<std::size_t>(rng.Uniform() * 3.0);
            kick[which] = (rng.Uniform() < 0.5 ? -1.0 : 1.0) * (0.3 + size * size);
        }
        clicks[n] = clickRing[0].Step(kick[0]) + clickRing[1].Step(kick[1]) + clickRing[2].Step(kick[2]);
    }
    const double clickScale = ClickShare * Rms(hiss) / Rms(clicks);
    Biquad highPass = Biquad::HighPass(1500.0, 0.7, Rate);
    std::vector<double> fine(Size);
    for (std::size_t n = 0; n < Size; ++n) {
        fine[n] = highPass.Step(hiss[n] + clickScale * clicks[n]);
    }
    // The hiss bands differ in loudness; level them so the sound follows its envelope alone.
    const std::vector<double> level = Envelope(fine, Rate, 0.006);
    const double wobbleUnit = Rms(wobble);

    std::vector<std::uint8_t> samples(Size);
    for (std::size_t n = 0; n < Size; ++n) {
        const double t = static_cast<double>(n) / Rate;
        // Level in dB: -21 at both ends, -9 at the peak, with flat shoulders.
        const double rise = t < PeakTime ? Smooth(t / PeakTime) : Smooth((Length - t) / (Length - PeakTime));
        const double swell = 1.0 + Wobble * wobble[n] / wobbleUnit;
        const double x = DbToGain(-21.0 + 12.0 * rise) * swell * fine[n] / level[n];
        samples[n] = static_cast<std::uint8_t>(std::clamp(Round(128.0 + 128.0 * x), 0.0, 255.0));
    }
    return samples;
}

// ---------------------------------------------------------------------------------------------
// The dog: a person crying "kaiii" like a hurt dog, too close to the microphone, so the
// recording clips hard. Built as a source-filter voice at four times the output rate (so the
// sharp glottal closures do not alias), decimated, then clipped.

constexpr int DogRate = 44100;
constexpr int DogFrames = 38100;
constexpr int Oversample = 4;
constexpr double DogLimit = 15000.0;

struct Vowel {
    double freq[5];
    double bandwidth[5];
};

// A high, tense voice; the "i" keeps F1 below the pitch so its F2 is heard through the clipping.
constexpr Vowel VowelA = {{900.0, 1450.0, 2850.0, 3900.0, 4900.0}, {110.0, 120.0, 170.0, 250.0, 300.0}};
constexpr Vowel VowelI = {{370.0, 2550.0, 3250.0, 4150.0, 5000.0}, {70.0, 110.0, 180.0, 250.0, 300.0}};

struct VoiceTrack {
    std::vector<double> voiced;      // glottal pulses and breath through the vocal tract, unit effort
    std::vector<double> aspiration;  // the "h" after the "k", through the same tract
    std::vector<double> burst;       // the release of the "k"
};

// Rosenberg glottal flow over one period: opening, closing, then closed.
double GlottalFlow(double phase, double openQuotient)
{
    const double opening = 0.62 * openQuotient;
    if (phase < opening)
        return 0.5 - 0.5 * Cosine(Pi * phase / opening);
    if (phase < openQuotient)
        return Cosine(Pi / 2.0 * (phase - opening) / (openQuotient - opening));
    return 0.0;
}

VoiceTrack SynthesiseVoice(Rng& rng)
{
    constexpr double Rate = static_cast<double>(DogRate) * Oversample;
    constexpr int Samples = DogFrames * Oversample;
    constexpr double VoicingStart = 0.028;

    const Contour pitch{{0.0, 500.0},   {0.04, 520.0},  {0.09, 595.0},  {0.14, 636.0}, {0.22, 655.0},
                        {0.29, 648.0},  {0.335, 622.0}, {0.395, 462.0}, {0.47, 478.0}, {0.56, 452.0},
                        {0.66, 470.0},  {0.75, 448.0},  {0.82, 438.0},  {0.864, 428.0}};
    const Contour vibratoDepth{{0.05, 0.004}, {0.2, 0.012}, {0.45, 0.02}, {0.864, 0.025}};
    const Contour crack{{0.33, 0.0}, {0.35, 1.0}, {0.38, 1.0}, {0.40, 0.0}};  // the voice breaks on the way down
    const Contour vowel{{0.17, 0.0}, {0.40, 1.0}};
    const Contour velarPinch{{0.02, 1.0}, {0.09, 0.0}};  // F2 and F3 start close together after "k"
    const Contour openQuotient{{0.03, 0.85}, {0.13, 0.55}, {0.5, 0.5}, {0.864, 0.55}};
    const Contour breath{{0.03, 0.9}, {0.12, 0.18}, {0.4, 0.12}, {0.864, 0.16}};
    const Contour hLevel{{0.014, 0.0}, {0.022, 1.0}, {0.05, 0.7}, {0.09, 0.0}};

    // The pitch never holds still: a slow wander on top of the melody, and an uneven vibrato.
    std::vector<Contour::Point> wanderPoints;
    std::vector<Contour::Point> vibratoRatePoints;
    for (int k = 0; k <= 16; ++k) {
        wanderPoints.push_back({0.055 * k, 1.0 + 0.01 * rng.Gauss()});
        vibratoRatePoints.push_back({0.11 * k, 5.7 + 0.6 * rng.Gauss()});
    }
    const Contour wander(std::move(wanderPoints));
    const Contour vibratoRate(std::move(vibratoRatePoints));

    Resonator tract[5];
    Resonator hTract[5];
    Biquad burstBand = Biquad::BandPass(1900.0, 2.5, Rate);
    Biquad burstAir = Biquad::HighPass(2500.0, 0.7, Rate);
    Biquad breathHighPass = Biquad::HighPass(900.0, 0.7, Rate);

    VoiceTrack track;
    track.voiced.resize(Samples);
    track.aspiration.resize(Samples);
    track.burst.resize(Samples);

    double phase = 0.0;
    double previousFlow = 0.0;
    double vibratoPhase = 0.0;
    double jitter = 1.0;
    double shimmer = 1.0;
    double alternate = 1.0;
    double periodOpenQuotient = openQuotient.At(0.0);
    for (int n = 0; n < Samples; ++n) {
        const double t = n / Rate;
        const auto i = static_cast<std::size_t>(n);

        if (n % 16 == 0) {  // formants move slowly; retune a few times per millisecond
            const double v = vowel.At(t);
            const double pinch = velarPinch.At(t);
            for (int k = 0; k < 5; ++k) {
                double freq = VowelA.freq[k] + (VowelI.freq[k] - VowelA.freq[k]) * v;
                if (k == 1)
                    freq += 500.0 * pinch;
                if (k == 2)
                    freq -= 400.0 * pinch;
                const double bandwidth = VowelA.bandwidth[k] + (VowelI.bandwidth[k] - VowelA.bandwidth[k]) * v;
                tract[k].Tune(freq, bandwidth, Rate);
                hTract[k].Tune(freq, bandwidth * 1.6, Rate);
            }
        }

        // Glottal source: one Rosenberg pulse per period, with jitter, shimmer and vibrato.
        double excitation = 0.0;
        if (t >= VoicingStart) {
            vibratoPhase += vibratoRate.At(t) / Rate;
            const double vibrato = 1.0 + vibratoDepth.At(t) * Sine(2.0 * Pi * vibratoPhase);
            const double f0 = pitch.At(t) * wander.At(t) * vibrato * jitter;
            phase += f0 / Rate;
            if (phase >= 1.0) {
                phase -= 1.0;
                // Long and short, loud and soft periods alternate while the voice cracks.
                alternate = -alternate;
                const double rough = crack.At(t);
                jitter = (1.0 + 0.009 * rng.Gauss()) * (1.0 + 0.06 * rough * alternate);
                shimmer = (1.0 + 0.06 * rng.Gauss()) * (1.0 - 0.3 * rough * (alternate > 0.0 ? 1.0 : 0.0));
                periodOpenQuotient = openQuotient.At(t);
            }
            const double flow = shimmer * GlottalFlow(phase, periodOpenQuotient);
            const double breathNoise = breathHighPass.Step(rng.Gauss());
            // Lip radiation turns flow into its derivative; breath noise is strongest while open.
            excitation = (flow - previousFlow) * Rate / f0 + breath.At(t) * (0.35 + flow) * breathNoise;
            previousFlow = flow;
        }
        double y = excitation;
        for (auto& formant : tract)
            y = formant.Step(y);
        track.voiced[i] = y;

        double h = hLevel.At(t) * rng.Gauss();
        for (auto& formant : hTract)
            h = formant.Step(h);
        track.aspiration[i] = h;

        // The "k" release: a short click of noise with a compact mid-frequency peak.
        constexpr double BurstStart = 0.0105;
        double burst = 0.0;
        if (t >= BurstStart) {
            const double age = t - BurstStart;
            const double shape = std::min(1.0, age / 0.0006) * Exp(-age / 0.0028);
            const double noise = rng.Gauss() * shape;
            burst = burstBand.Step(noise) + 0.35 * burstAir.Step(noise);
        }
        track.burst[i] = burst;
    }
    return track;
}

// Windowed-sinc low-pass and keep every fourth sample.
std::vector<double> Decimate(const std::vector<double>& x)
{
    constexpr int Taps = 255;
    constexpr int Middle = Taps / 2;
    constexpr double Cutoff = 19000.0 / (static_cast<double>(DogRate) * Oversample);
    std::vector<double> taps(Taps);
    double sum = 0.0;
    for (int k = 0; k < Taps; ++k) {
        const double m = k - Middle;
        const double sinc = m == 0 ? 2.0 * Cutoff : Sine(2.0 * Pi * Cutoff * m) / (Pi * m);
        const double u = static_cast<double>(k) / (Taps - 1);
        const double blackman = 0.42 - 0.5 * Cosine(2.0 * Pi * u) + 0.08 * Cosine(4.0 * Pi * u);
        taps[static_cast<std::size_t>(k)] = sinc * blackman;
        sum += sinc * blackman;
    }
    const auto size = static_cast<int>(x.size());
    std::vector<double> out(x.size() / Oversample);
    for (std::size_t j = 0; j < out.size(); ++j) {
        const int centre = static_cast<int>(j) * Oversample;
        double acc = 0.0;
        for (int k = 0; k < Taps; ++k) {
            const int n = centre + k - Middle;
            if (n >= 0 && n < size)
                acc += taps[static_cast<std::size_t>(k)] * x[static_cast<std::size_t>(n)];
        }
        out[j] = acc / sum;
    }
    return out;
}

std::vector<std::uint8_t> SynthesiseDog()
{
    constexpr double Rate = DogRate;
    constexpr double Drive = 3.6;           // how far the voice overdrives the limiter
    constexpr double HLevel = 0.035;        // peak RMS of the "h", relative to full scale
    constexpr double BurstLevel = 0.30;     // peak of the "k", relative to the limit
    constexpr double Floor = 25.0;          // room noise, in sample units
    constexpr double MicLowCut = 350.0;
    constexpr double MicPresence = 0.85;
    Rng rng(0x4B41'4949'4949ull);

    const VoiceTrack track = SynthesiseVoice(rng);
    // A small close-talking microphone: little bass, a lift in the presence range. It also lets
    // the upper formants shape the clipped waveform, which keeps the vowels audible.
    std::vector<double> voiced = Decimate(track.voiced);
    Biquad micLowCut = Biquad::HighPass(MicLowCut, 0.7, Rate);
    double previous = 0.0;
    for (double& v : voiced) {
        const double x = micLowCut.Step(v);
        v = x - MicPresence * previous;
        previous = x;
    }
    const std::vector<double> aspiration = Decimate(track.aspiration);
    const std::vector<double> burst = Decimate(track.burst);

    // Loudness is a matter of effort, not of which vowel the tract is shaping, so the voice is
    // levelled first and then given its own envelope.
    const std::vector<double> level = Envelope(voiced, Rate, 0.008);
    double levelFloor = 0.0;
    for (double l : level)
        levelFloor = std::max(levelFloor, l);
    levelFloor *= 1e-4;

    const std::vector<double> hEnvelope = Envelope(aspiration, Rate, 0.005);
    const double hPeak = *std::max_element(hEnvelope.begin(), hEnvelope.end());
    double burstPeak = 0.0;
    for (double b : burst)
        burstPeak = std::max(burstPeak, std::abs(b));

    const Contour effort{{0.032, 0.0}, {0.125, 1.0}, {0.3, 1.08}, {0.6, 0.95}, {0.843, 1.0}};
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(DogFrames) * 4);
    for (int n = 0; n < DogFrames; ++n) {
        const double t = n / Rate;
        const auto i = static_cast<std::size_t>(n);
        double gain = effort.At(t);
        if (t > 0.843) gain *= Exp(-(t - 0.843) / 0.0035);  // the cry breaks off
        double x = Drive * DogLimit * gain * voiced[i] / std::max(level[i], levelFloor);
        x += aspiration[i] * (HLevel * 32768.0 / hPeak);
        x += burst[i] * (BurstLevel * DogLimit / burstPeak);
        x += Floor * rng.Gauss();
        const auto sample = static_cast<std::int16_t>(Round(std::clamp(x, -DogLimit, DogLimit)));
        const auto bits = static_cast<std::uint16_t>(sample);
        for (int channel = 0; channel < 2; ++channel) {
            data.push_back(static_cast<std::uint8_t>(bits & 0xFFu));
            data.push_back(static_cast<std::uint8_t>(bits >> 8));
        }
    }
    return data;
}

}  // namespace

std::vector<std::uint8_t> MakeDroppingWav() { return Wave(1, DroppingRate, 8, SynthesiseDropping()); }

std::vector<std::uint8_t> MakeDogWav() { return Wave(2, DogRate, 16, SynthesiseDog()); }
