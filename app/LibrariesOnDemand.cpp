// SDL2, SDL2_mixer and ALSA, loaded when the game first calls them: after its first
// picture, as the controller and the sound device open (TMain::OpenWhatCanWait). Linked at
// start, they and the forty libraries Debian builds SDL2_mixer with (FluidSynth and its own
// among them) take the dynamic loader some 13 ms before main() is reached.
//
// Each function the game calls is defined here under the library's own name, so the
// program needs none of them to start, and looks the real one up on its first call. Where
// a library cannot be loaded, each answers as SDL does when a device is missing: the
// subsystem does not start, no device opens, and the game carries on without it.
#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>

#include <dlfcn.h>

namespace {

enum class Library { Sdl, Mixer, Alsa };

void* Handle(Library library)
{
    // Loaded once, the first time any thread asks, by the libraries' ABI names. SDL opens
    // ALSA by the same name, and so gets the same library, with the error handler given it.
    static void* const sdl = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_GLOBAL);
    static void* const mixer = sdl != nullptr ? dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_GLOBAL) : nullptr;
    static void* const alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    switch (library) {
    case Library::Sdl:
        return sdl;
    case Library::Mixer:
        return mixer;
    case Library::Alsa:
        return alsa;
    }
    return nullptr;
}

template <typename Function>
Function* Lookup(Library library, const char* name)
{
    void* handle = Handle(library);
    return handle != nullptr ? reinterpret_cast<Function*>(dlsym(handle, name)) : nullptr;
}

constexpr Library Sdl = Library::Sdl;
constexpr Library Mixer = Library::Mixer;
constexpr Library Alsa = Library::Alsa;

}  // namespace

// A function that returns `failed` where its library is missing.
#define ON_DEMAND(library, result, failed, name, parameters, arguments)                    \
    extern "C" result SDLCALL name parameters                                             \
    {                                                                                     \
        static auto* const real = Lookup<result SDLCALL parameters>(library, #name);      \
        return real != nullptr ? real arguments : failed;                                 \
    }
#define ON_DEMAND_VOID(library, name, parameters, arguments)                              \
    extern "C" void SDLCALL name parameters                                               \
    {                                                                                     \
        static auto* const real = Lookup<void SDLCALL parameters>(library, #name);        \
        if (real != nullptr)                                                              \
            real arguments;                                                               \
    }

ON_DEMAND(Sdl, SDL_bool, SDL_FALSE, SDL_SetHint, (const char* name, const char* value), (name, value))
ON_DEMAND(Sdl, int, -1, SDL_InitSubSystem, (Uint32 flags), (flags))
ON_DEMAND_VOID(Sdl, SDL_QuitSubSystem, (Uint32 flags), (flags))
ON_DEMAND_VOID(Sdl, SDL_TLSCleanup, (void), ())
ON_DEMAND(Sdl, Uint8, 0, SDL_EventState, (Uint32 type, int state), (type, state))
ON_DEMAND(Sdl, SDL_RWops*, nullptr, SDL_RWFromConstMem, (const void* memory, int size), (memory, size))

ON_DEMAND(Sdl, int, 0, SDL_NumJoysticks, (void), ())
ON_DEMAND_VOID(Sdl, SDL_JoystickUpdate, (void), ())
ON_DEMAND(Sdl, int, 0, SDL_JoystickEventState, (int state), (state))
ON_DEMAND(Sdl, SDL_JoystickID, -1, SDL_JoystickGetDeviceInstanceID, (int index), (index))
ON_DEMAND(Sdl, SDL_Joystick*, nullptr, SDL_JoystickOpen, (int index), (index))
ON_DEMAND_VOID(Sdl, SDL_JoystickClose, (SDL_Joystick * joystick), (joystick))
ON_DEMAND(Sdl, SDL_bool, SDL_FALSE, SDL_JoystickGetAttached, (SDL_Joystick * joystick), (joystick))
ON_DEMAND(Sdl, int, 0, SDL_JoystickNumAxes, (SDL_Joystick * joystick), (joystick))
ON_DEMAND(Sdl, int, 0, SDL_JoystickNumButtons, (SDL_Joystick * joystick), (joystick))
ON_DEMAND(Sdl, int, 0, SDL_JoystickNumHats, (SDL_Joystick * joystick), (joystick))
ON_DEMAND(Sdl, Sint16, 0, SDL_JoystickGetAxis, (SDL_Joystick * joystick, int axis), (joystick, axis))
ON_DEMAND(Sdl, Uint8, 0, SDL_JoystickGetButton, (SDL_Joystick * joystick, int button), (joystick, button))
ON_DEMAND(Sdl, Uint8, SDL_HAT_CENTERED, SDL_JoystickGetHat, (SDL_Joystick * joystick, int hat), (joystick, hat))

ON_DEMAND(Sdl, SDL_bool, SDL_FALSE, SDL_IsGameController, (int index), (index))
ON_DEMAND(Sdl, int, 0, SDL_GameControllerEventState, (int state), (state))
ON_DEMAND(Sdl, SDL_GameController*, nullptr, SDL_GameControllerOpen, (int index), (index))
ON_DEMAND_VOID(Sdl, SDL_GameControllerClose, (SDL_GameController * pad), (pad))
ON_DEMAND(Sdl, SDL_bool, SDL_FALSE, SDL_GameControllerGetAttached, (SDL_GameController * pad), (pad))
ON_DEMAND(Sdl, Sint16, 0, SDL_GameControllerGetAxis, (SDL_GameController * pad, SDL_GameControllerAxis axis),
          (pad, axis))
ON_DEMAND(Sdl, Uint8, 0, SDL_GameControllerGetButton, (SDL_GameController * pad, SDL_GameControllerButton button),
          (pad, button))

ON_DEMAND(Mixer, int, -1, Mix_OpenAudio, (int rate, Uint16 format, int channels, int chunkSize),
          (rate, format, channels, chunkSize))
ON_DEMAND_VOID(Mixer, Mix_CloseAudio, (void), ())
ON_DEMAND(Mixer, int, 0, Mix_QuerySpec, (int* rate, Uint16* format, int* channels), (rate, format, channels))
ON_DEMAND(Mixer, int, 0, Mix_MasterVolume, (int volume), (volume))
ON_DEMAND(Mixer, int, 0, Mix_AllocateChannels, (int channels), (channels))
ON_DEMAND(Mixer, int, 0, Mix_Playing, (int channel), (channel))
ON_DEMAND(Mixer, int, -1, Mix_PlayChannel, (int channel, Mix_Chunk* chunk, int loops), (channel, chunk, loops))
ON_DEMAND(Mixer, int, 0, Mix_HaltChannel, (int channel), (channel))
ON_DEMAND(Mixer, Mix_Chunk*, nullptr, Mix_LoadWAV_RW, (SDL_RWops * source, int freeSource), (source, freeSource))
ON_DEMAND_VOID(Mixer, Mix_FreeChunk, (Mix_Chunk * chunk), (chunk))

ON_DEMAND(Alsa, int, -1, snd_lib_error_set_handler, (snd_lib_error_handler_t handler), (handler))
