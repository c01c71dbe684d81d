// How long one frame takes to compose, next to the same copies made by SDL's
// software blitter and next to the floor of copying one whole surface; each at
// pixel ratio 1 (640x480) and 2 (1280x960), the argument.
#include "assets/Catalogue.h"
#include "assets/DXImageList.h"
#include "assets/Fonts.h"
#include "bench/SdlScene.h"
#include "compose/FrameComposer.h"
#include "game/GameState.h"
#include "game/Random.h"

#include <QGuiApplication>
#include <QPainter>

#define SDL_MAIN_HANDLED  // this program has its own main
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int Width = 640;
constexpr int Height = 480;

// Reads the one value each benchmark registers with Arg(), so every BENCHMARK line below must pass
// a ratio; range(0) has nothing to read without it.
int RatioOf(const benchmark::State& run)
{
    return static_cast<int>(run.range(0));
}

QImage SurfaceAt(int ratio)
{
    // Four bytes a pixel, as in the SDL target and the plain copy below. QImage leaves new pixels
    // uninitialised.
    return QImage(Width * ratio, Height * ratio, QImage::Format_RGB32);
}

// A scene in mid-game: everything on screen, one dog hit.
GameState TypicalState()
{
    GameState state;
    state.Paused = false;
    state.Dogs = {TDog{280, 200, false}, TDog{330, 400, true}};
    const std::int32_t dists[] = {30, 150, 270, 390};
    // Two columns of four posts sharing the same distances: i = 5 gives x 430 and dists[1] = 150,
    // level with i = 1 at x 180.
    for (int i = 0; i < 8; ++i)
        state.Posts[static_cast<std::size_t>(i)] = TPost{i < 4 ? 180 : 430, 80, dists[i % 4]};
    state.Dashes = {80, 180, 280, 380, 480};
    state.DroppingX = 300;
    state.DroppingY = 300;
    state.BikeX = 260;
    state.Score = 1230;
    return state;
}

struct Scene {
    TDXImageList scenery{SceneryCatalogue()};
    TDXImageList dogs{DogCatalogue()};
    explicit Scene(int ratio)
    {
        scenery.Build(ratio);
        dogs.Build(ratio);
    }
    ScenePictures Sources() const { return {scenery.Sources(), dogs.Sources()}; }
};

const Scene& Pictures(int ratio)
{
    // Both scenes are built on the first call, whichever ratio asks, and kept until exit. Callers
    // fetch them before their timed loop, so building is never counted. Anything but 1 gets the
    // pictures of ratio 2.
    static const Scene plain(1);
    static const Scene dense(2);
    return ratio == 1 ? plain : dense;
}

void BM_ComposeFrame(benchmark::State& run)
{
    const int ratio = RatioOf(run);
    QImage surface = SurfaceAt(ratio);
    QPainter painter(&surface);
    FrameComposer composer(GameFontFamily());
    composer.SetPixelRatio(ratio);
    const GameState state = TypicalState();
    const ScenePictures pictures = Pictures(ratio).Sources();
    for (auto _ : run) {
        // The state never changes in this loop, so without this the later rounds would have next
        // to nothing to redraw and the figure would not be that of a whole frame.
        composer.Invalidate();
        composer.Compose({painter}, state, pictures, 60);
        benchmark::DoNotOptimize(surface.constBits());
    }
}
BENCHMARK(BM_ComposeFrame)->ArgName("ratio")->Arg(1)->Arg(2);

// What the game does in a frame of play: the world takes a step and only what moved is drawn again.

void BM_ComposeMovingFrame(benchmark::State& run)
{
    const int ratio = RatioOf(run);
    QImage surface = SurfaceAt(ratio);
    QPainter painter(&surface);
    FrameComposer composer(GameFontFamily());
    composer.SetPixelRatio(ratio);
    GameState state = TypicalState();
    // The source gives the same number at each call, so the world's course does not hang on a seed
    // that differs between runs.
    Random random([] { return std::uint64_t{1}; });
    state.Speed = 3;
    state.DogPace = 12;
    const ScenePictures pictures = Pictures(ratio).Sources();
    // No Invalidate() here: the composer and the state carry over from round to round. The time of
    // StepWorld is counted too.
    for (auto _ : run) {
        StepWorld(state, random, {});
        composer.Compose({painter}, state, pictures, 60);
        benchmark::DoNotOptimize(surface.constBits());
    }
}
BENCHMARK(BM_ComposeMovingFrame)->ArgName("ratio")->Arg(1)->Arg(2);

void BM_SdlBlitPeer(benchmark::State& run)
{
    const int ratio = RatioOf(run);
    // 32 bits a pixel with the top byte unused, the same layout as QImage::Format_RGB32.
    SDL_PixelFormat* format = SDL_AllocFormat(SDL_PIXELFORMAT_RGB888);
    const SdlScene scene(format, ratio);
    SDL_Surface* target
        = SDL_CreateRGBSurfaceWithFormat(0, Width * ratio, Height * ratio, 32, SDL_PIXELFORMAT_RGB888);
    const GameState state = TypicalState();
    for (auto _ : run) {
        scene.BlitFrame(target, state);
        benchmark::DoNotOptimize(target->pixels);
    }
    SDL_FreeSurface(target);
    SDL_FreeFormat(format);
}
BENCHMARK(BM_SdlBlitPeer)->ArgName("ratio")->Arg(1)->Arg(2);

void BM_SurfaceCopyFloor(benchmark::State& run)
{
    // At ratio 2 this is 640 * 480 * 2 * 2 = 1,228,800 pixels, or 4,915,200 bytes a copy.
    const auto pixels = static_cast<std::size_t>(Width * Height * RatioOf(run) * RatioOf(run));
    // Both vectors are filled when made, so their memory is already touched before timing starts.
    const std::vector<std::uint32_t> source(pixels, 0x00E7E7E7U);
    std::vector<std::uint32_t> target(pixels);
    for (auto _ : run) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(std::uint32_t));
        benchmark::DoNotOptimize(target.data());
    }
}
BENCHMARK(BM_SurfaceCopyFloor)->ArgName("ratio")->Arg(1)->Arg(2);

}  // namespace

int main(int argc, char** argv)
{
    // Must exist before the benchmarks run, since Qt's fonts need it. It takes Qt's own options
    // out of argv first, and Initialize() then takes the library's.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
