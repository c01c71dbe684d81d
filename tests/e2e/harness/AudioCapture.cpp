/*
 * Reads a raw sample file whole into memory once and answers questions about its length and
 * loudness from that buffer. Left and right samples stay interleaved in it, so sizes count both
 * channels together. A file that cannot be opened leaves the buffer empty, and each measure then
 * gives zero.
 */
#include "harness/AudioCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

namespace {
constexpr int BlocksPerSecond = 100;
constexpr double FullScale = 32768.0;
constexpr double DecibelsPerDecade = 20.0;
}  // namespace

AudioCapture::AudioCapture(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The division rounds down, so an odd last byte is dropped.
    samples_.resize(bytes.size() / sizeof(short));
    std::copy_n(bytes.data(), samples_.size() * sizeof(short), reinterpret_cast<char*>(samples_.data()));
}

double AudioCapture::Seconds() const
{
    return static_cast<double>(samples_.size()) / (Rate * Channels);
}

int AudioCapture::Peak() const
{
    int peak = 0;
    for (short sample : samples_)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    return peak;
}

double AudioCapture::LongestLoudStretch(double dbfs) const
{
    // 88200 samples a second over 100 blocks gives 882, or 441 per channel.
    const std::size_t block = Rate * Channels / BlocksPerSecond;
    // At -20 dBFS this is a tenth of full scale, 3276.8.
    const double threshold = FullScale * std::pow(10.0, dbfs / DecibelsPerDecade);
    int longest = 0;
    int current = 0;
    for (std::size_t start = 0; start + block <= samples_.size(); start += block) {
        double sum = 0.0;
        for (std::size_t i = start; i < start + block; ++i)
            sum += static_cast<double>(samples_[i]) * samples_[i];
        const bool loud = std::sqrt(sum / static_cast<double>(block)) > threshold;
        current = loud ? current + 1 : 0;
        longest = std::max(longest, current);
    }
    return static_cast<double>(longest) / BlocksPerSecond;
}
