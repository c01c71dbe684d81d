#pragma once

#include <filesystem>
#include <vector>

// What the game's sound output wrote through SDL's disk driver: raw signed 16-bit
// stereo samples at 44100 per second, the format the game opens its output with.
class AudioCapture {
public:
    static constexpr int Rate = 44100;
    static constexpr int Channels = 2;

    explicit AudioCapture(const std::filesystem::path& file);

    double Seconds() const;
    int Peak() const;
    // The longest stretch, in seconds, in which every 10 ms block is louder than `dbfs` (RMS).
    double LongestLoudStretch(double dbfs) const;

private:
    std::vector<short> samples_;
};
