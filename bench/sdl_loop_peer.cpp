// A plain SDL2 game loop drawing the game's frame, for bench/run-e2e-figures to
// measure beside the game: on every tick of the refresh period it pumps its
// events, reads the keyboard state, steps the same world, blits the whole frame,
// presents it and sleeps to the next tick. Enter pauses it: it then only pumps
// its events and sleeps.
#include "bench/SdlScene.h"
#include "game/GameState.h"
#include "game/Pace.h"
#include "game/Random.h"

#include <QGuiApplication>

#define SDL_MAIN_HANDLED  // this program has its own main
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr const char* Caption = "Cyklobuch: SDL2 loop peer";
constexpr int Width = 640;
constexpr int Height = 480;
constexpr int FallbackRefreshHz = 60;

// The steering from SDL's keyboard state, with the game's keys.
Steering ReadSteering()
{
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    const auto any = [keys](SDL_Scancode a, SDL_Scancode b, SDL_Scancode c) {
        return keys[a] != 0 || keys[b] != 0 || keys[c] != 0;
    };
    return {any(SDL_SCANCODE_H, SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4),
            any(SDL_SCANCODE_L, SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6)};
}

int RefreshRate(SDL_Window* window)
{
    SDL_DisplayMode mode{};
    if (SDL_GetWindowDisplayMode(window, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return FallbackRefreshHz;
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt only rasterises the pictures; it never shows anything.
    char platform[] = "-platform";
    char offscreen[] = "offscreen";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + 1, {platform, offscreen});
    int count = static_cast<int>(arguments.size());
    const QGuiApplication pictures(count, arguments.data());

    SDL_SetMainReady();
    // The window surface of X11 itself (shared memory where it can), as the game's; not a GL texture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "sdl_loop_peer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow(Caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Width, Height, 0);
    SDL_Surface* screen = window != nullptr ? SDL_GetWindowSurface(window) : nullptr;
    if (screen == nullptr) {
        std::fprintf(stderr, "sdl_loop_peer: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    const SdlScene scene(screen->format, 1);

    GameState state;
    Random random;
    NewGame(state, random);
    const int refreshHz = RefreshRate(window);
    Recalibrate(state, refreshHz);

    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / refreshHz));
    const Clock::time_point anchor = Clock::now();
    bool paused = false;
    for (;;) {
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
            if (event.type == SDL_QUIT) {
                SDL_DestroyWindow(window);
                SDL_Quit();
                return 0;
            }
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_RETURN && event.key.repeat == 0)
                paused = !paused;
        }
        // Paused, it only wakes on each tick and sends nothing: the least that a loop which
        // keeps to the refresh can cost, to set beside the game's paused frames.
        if (!paused) {
            StepWorld(state, random, ReadSteering());  // what it ran over makes no bump and no sound here
            scene.BlitFrame(screen, state);
            SDL_UpdateWindowSurface(window);
        }
        const auto ticksPassed = (Clock::now() - anchor) / period;
        std::this_thread::sleep_until(anchor + (ticksPassed + 1) * period);
    }
}
