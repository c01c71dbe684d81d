#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

struct Mix_Chunk;

// The sound output. Opening it never fails loudly: without a device, or without a driver,
// the game simply stays silent.
class TDXSound {
public:
    TDXSound();
    ~TDXSound();
    TDXSound(const TDXSound&) = delete;
    TDXSound& operator=(const TDXSound&) = delete;

    bool Initialized() const { return open_; }

    // Silences the output (while another application is active) without stopping what plays.
    void SetMuted(bool muted);

    // Decodes a RIFF WAVE image into the device's format; the device keeps it until it closes.
    // Null when the device is not open or the image cannot be read.
    Mix_Chunk* Load(std::span<const std::uint8_t> wav);

private:
    struct ChunkFree {
        void operator()(Mix_Chunk* chunk) const;
    };

    bool open_ = false;  // SDL's audio and the mixer are ours to close
    std::vector<std::unique_ptr<Mix_Chunk, ChunkFree>> chunks_;
};

// The game's recordings, played through one TDXSound, which must outlive the list.
class TDXWaveList {
public:
    explicit TDXWaveList(TDXSound& sound) : sound_(sound) {}

    // Appends a recording; a recording that cannot be loaded keeps its index and stays silent.
    void Add(std::span<const std::uint8_t> wav);
    int Count() const { return static_cast<int>(items_.size()); }

    // Starts the recording once from its beginning, centred, at full volume, and returns at once;
    // earlier plays, of it or of any other, go on to their ends.
    void Play(int index);

private:
    TDXSound& sound_;
    std::vector<Mix_Chunk*> items_;  // owned by the device
};
