// The stand-in takes SDL's own name, SDL_OpenAudioDevice: the dynamic linker finds a program's
// symbols before a library's, so SDL_mixer's call comes here, and the real one is the next.

#include "InsistingDevice.h"

#include <SDL.h>

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<int> insistedRate = 0;  // zero: devices open as asked
std::atomic<int> insistedChannels = 0;

}  // namespace

extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char* device, int iscapture, const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int allowed_changes)
{
    using Open = SDL_AudioDeviceID (*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "SDL_OpenAudioDevice"));
    if (real == nullptr) {
        SDL_SetError("the test's stand-in for SDL_OpenAudioDevice found no real one");
        return 0;
    }
    SDL_AudioSpec opened = *desired;
    if (insistedRate != 0 && (allowed_changes & SDL_AUDIO_ALLOW_FREQUENCY_CHANGE) != 0)
        opened.freq = insistedRate;
    if (insistedChannels != 0 && (allowed_changes & SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0)
        opened.channels = static_cast<Uint8>(insistedChannels.load());
    return real(device, iscapture, &opened, obtained, allowed_changes);
}

InsistingDevice::InsistingDevice(int rate, int channels)
{
    insistedRate = rate;
    insistedChannels = channels;
}

InsistingDevice::~InsistingDevice()
{
    insistedRate = 0;
    insistedChannels = 0;
}

bool InsistingDevice::Available()
{
    return true;
}
