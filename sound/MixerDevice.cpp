#include "sound/MixerDevice.h"

#include <SDL.h>
#include <SDL_mixer.h>

namespace {

constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr int BufferFrames = 1024;  // about 23 ms: short enough that a hit is heard at once

}  // namespace

MixerDevice::~MixerDevice()
{
    Close();
}

bool MixerDevice::Open(bool muted)
{
    if (open_)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    if (Mix_OpenAudio(Rate, AUDIO_S16SYS, Channels, BufferFrames) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_QuerySpec(&format_.rate, &format_.sampleFormat, &format_.channels);
    open_ = true;
    SetMuted(muted);
    return true;
}

void MixerDevice::Close()
{
    if (!open_)
        return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

void MixerDevice::SetMuted(bool muted)
{
    if (open_)
        Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
}

void MixerDevice::Decode(const std::vector<WaveImage>& recordings)
{
    if (!open_)
        return;
    // A device opened again may have another rate or channel count, say on other headphones.
    if (decodedFor_ != format_) {
        chunks_.clear();
        decodedFor_ = format_;
    }
    while (chunks_.size() < recordings.size()) {
        const WaveImage& wav = recordings[chunks_.size()];
        SDL_RWops* source = wav.empty() ? nullptr : SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
        chunks_.emplace_back(source != nullptr ? Mix_LoadWAV_RW(source, 1) : nullptr);
    }
}

std::chrono::milliseconds MixerDevice::Play(std::size_t recording)
{
    if (!open_ || recording >= chunks_.size() || !chunks_[recording])
        return {};
    Mix_Chunk* chunk = chunks_[recording].get();

    // Plays never cut each other off: when every channel is busy, add one. Only this thread
    // starts plays, so a channel found free here is still free below.
    const int channels = Mix_AllocateChannels(-1);
    if (Mix_Playing(-1) >= channels && Mix_AllocateChannels(channels + 1) <= channels)
        return {};
    if (Mix_PlayChannel(-1, chunk, 0) < 0)
        return {};
    const long long bytesPerSecond
        = static_cast<long long>(format_.rate) * format_.channels * (SDL_AUDIO_BITSIZE(format_.sampleFormat) / 8);
    return std::chrono::milliseconds(chunk->alen * 1000LL / bytesPerSecond + 1);
}

int MixerDevice::Playing() const
{
    return open_ ? Mix_Playing(-1) : 0;
}

void MixerDevice::ChunkFree::operator()(Mix_Chunk* chunk) const
{
    Mix_FreeChunk(chunk);
}
