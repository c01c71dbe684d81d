#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

struct Mix_Chunk;

using WaveImage = std::vector<std::uint8_t>;

// SDL's audio and the mixer on it, with the recordings decoded into its format. Opened and
// closed as often as needed; used from one thread only, since SDL_mixer keeps global state.
class MixerDevice {
public:
    MixerDevice() = default;
    ~MixerDevice();
    MixerDevice(const MixerDevice&) = delete;
    MixerDevice& operator=(const MixerDevice&) = delete;

    // False, with nothing left open, when there is no device or no driver.
    bool Open(bool muted);
    // Stops what plays and lets SDL's audio go, mixing thread and all.
    void Close();
    bool IsOpen() const { return open_; }

    void SetMuted(bool muted);
    // Decodes those of the recordings not yet decoded for the format the device has now.
    void Decode(const std::vector<WaveImage>& recordings);
    // Starts a decoded recording on a channel of its own and returns how long it plays;
    // zero when it cannot play.
    std::chrono::milliseconds Play(std::size_t recording);
    int Playing() const;

private:
    struct Format {
        int rate = 0;
        std::uint16_t sampleFormat = 0;
        int channels = 0;
        bool operator==(const Format&) const = default;
    };
    struct ChunkFree {
        void operator()(Mix_Chunk* chunk) const;
    };

    bool open_ = false;
    Format format_;
    std::optional<Format> decodedFor_;
    std::vector<std::unique_ptr<Mix_Chunk, ChunkFree>> chunks_;  // null where a recording cannot be read
};
