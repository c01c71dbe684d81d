#include "sound/DXSound.h"

#include "sound/AlsaMessages.h"

#include <cstddef>

#include <SDL.h>
#include <SDL_mixer.h>

namespace {

constexpr int Rate = 44100;
constexpr int Channels = 2;
constexpr int BufferFrames = 1024;  // about 23 ms: short enough that a hit is heard at once

}  // namespace

TDXSound::TDXSound()
{
    // SDL would otherwise take over SIGINT and SIGTERM, and Ctrl+C would no longer end the game.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SilenceAlsaMessages();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return;
    if (Mix_OpenAudio(Rate, AUDIO_S16SYS, Channels, BufferFrames) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    open_ = true;
}

TDXSound::~TDXSound()
{
    if (open_) {
        Mix_HaltChannel(-1);
        chunks_.clear();  // before the mixer closes
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void TDXSound::SetMuted(bool muted)
{
    if (open_)
        Mix_MasterVolume(muted ? 0 : MIX_MAX_VOLUME);
}

Mix_Chunk* TDXSound::Load(std::span<const std::uint8_t> wav)
{
    if (!open_ || wav.empty())
        return nullptr;
    SDL_RWops* source = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
    if (source == nullptr)
        return nullptr;
    Mix_Chunk* chunk = Mix_LoadWAV_RW(source, 1);
    if (chunk != nullptr)
        chunks_.emplace_back(chunk);
    return chunk;
}

void TDXSound::ChunkFree::operator()(Mix_Chunk* chunk) const
{
    Mix_FreeChunk(chunk);
}

void TDXWaveList::Add(std::span<const std::uint8_t> wav) { items_.push_back(sound_.Load(wav)); }

void TDXWaveList::Play(int index)
{
    if (index < 0 || index >= Count())
        return;
    Mix_Chunk* chunk = items_[static_cast<std::size_t>(index)];
    if (chunk == nullptr || !sound_.Initialized())
        return;

    // Plays never cut each other off: when every channel is busy, add one. Only this thread
    // starts plays, so a channel found free here is still free below.
    const int channels = Mix_AllocateChannels(-1);
    if (Mix_Playing(-1) >= channels && Mix_AllocateChannels(channels + 1) <= channels)
        return;
    Mix_PlayChannel(-1, chunk, 0);
}
