// Measures the shipped game from outside, the way the play-through tests see
// it, and prints the figures bench/run-e2e-figures reports: on X11 under
// openbox, or with --wayland as a client of weston; with --ratio=2 drawn at
// pixel ratio 2 on a screen twice as dense. On X11 the ratio is Qt's scale
// factor; on Wayland it is weston's output scale, or with --by-qt Qt's scale
// factor on a scale-1 output.
#include "ChildProcess.h"
#include "Game.h"
#include "Keyboard.h"
#include "Weston.h"
#include "XServer.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string_view>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int StartUps = 5;
constexpr auto FirstFrameTimeout = 5000ms;
constexpr auto SettleSpan = 1500ms;  // past the first pace calibration with a measured rate
constexpr auto FrameRateSpan = 3000ms;
constexpr auto CpuSpan = 5000ms;
constexpr double BytesPerMiB = 1024.0 * 1024.0;
constexpr double Percent = 100.0;

double Milliseconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

double CpuShare(XServer& server, const Game& game, std::chrono::milliseconds span)
{
    const auto cpuBefore = CpuTime(game.Pid());
    const auto wallBefore = std::chrono::steady_clock::now();
    server.Pump(span);
    const auto cpu = CpuTime(game.Pid()) - cpuBefore;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    return cpu / wall * Percent;
}

void Measure(const std::filesystem::path& workDir, bool onWayland, int ratio, int westonScale)
{
    XServer server(workDir, onWayland ? WindowManager::None : WindowManager::Openbox, ratio);
    const auto weston = onWayland ? std::make_unique<Weston>(server, workDir, westonScale) : nullptr;
    const GameEnvironment environment{.compositor = weston.get(), .pixelRatio = ratio};
    Keyboard keys(server.Connection());

    std::vector<double> firstFrames;
    for (int run = 0; run < StartUps; ++run) {
        Game game(server, workDir, environment);
        game.WaitUntilPlaying();
        server.PumpUntil([&] { return game.FirstFrameAt().has_value(); }, FirstFrameTimeout);
        if (!game.FirstFrameAt())
            throw std::runtime_error("the game never showed its start scene");
        firstFrames.push_back(Milliseconds(*game.FirstFrameAt() - game.StartedAt()));
    }
    std::sort(firstFrames.begin(), firstFrames.end());

    Game game(server, workDir, environment);
    game.WaitUntilPlaying();
    keys.Tap(XK_n, {XK_Control_L});
    server.Pump(SettleSpan);
    const double frameRate = game.MeasureFrameRate(FrameRateSpan);
    const double cpuPlaying = CpuShare(server, game, CpuSpan);
    const double resident = static_cast<double>(ResidentBytes(game.Pid())) / BytesPerMiB;
    keys.Tap(XK_Return);
    const double cpuPaused = CpuShare(server, game, CpuSpan);

    std::printf("Cyklobuch from outside (Xvfb %dx%d, refresh %.0f Hz, %s, pixel ratio %d%s)\n",
                server.Width(), server.Height(), server.RefreshRate(),
                onWayland ? "a Wayland client of weston with its X11 backend" : "openbox", ratio,
                ratio == 1 ? ""
                : onWayland && westonScale == ratio ? " from weston's output scale"
                                                    : " from Qt's scale factor");
    std::printf("  start-up to first frame   %6.0f ms   (median of %d; fastest %.0f, slowest %.0f)   goal: 300 ms\n",
                firstFrames[firstFrames.size() / 2], StartUps, firstFrames.front(), firstFrames.back());
    std::printf("  frame rate                %6.2f fps                                         goal: the refresh rate\n",
                frameRate);
    std::printf("  CPU, playing              %6.2f %% of one core                              goal: %s\n",
                cpuPlaying, ratio == 1 ? "under 3 %" : "at most 4 %");
    std::printf("  CPU, paused               %6.2f %% of one core                              goal: under 3 %%\n",
                cpuPaused);
    std::printf("  resident memory           %6.1f MiB                                         goal: under 80 MiB\n",
                resident);
}

}  // namespace

int main(int argc, char** argv)
{
    bool onWayland = false;
    bool byQt = false;
    int ratio = 1;
    bool understood = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option(argv[i]);
        if (option == "--wayland")
            onWayland = true;
        else if (option == "--by-qt")
            byQt = true;
        else if (option == "--ratio=2" || option == "--ratio=3")
            ratio = option.back() - '0';
        else
            understood = false;
    }
    if (!understood || (byQt && !onWayland)) {
        std::fprintf(stderr, "usage: e2e_figures [--wayland [--by-qt]] [--ratio=2 | --ratio=3]\n");
        return EXIT_FAILURE;
    }
    const int westonScale = byQt ? 1 : ratio;
    int result = EXIT_SUCCESS;
    std::filesystem::path workDir;
    try {
        workDir = MakeWorkDir("cyklobuch-figures");
        Measure(workDir, onWayland, ratio, westonScale);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "e2e_figures: %s\n", error.what());
        result = EXIT_FAILURE;
    }
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
    return result;
}
