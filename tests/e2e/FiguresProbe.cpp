// Measures the shipped game from outside, the way the play-through tests see
// it, and prints the figures bench/run-e2e-figures reports: on X11 under
// openbox, or with --wayland under the compositors players run (WaylandFigures);
// with --ratio=2 drawn at pixel ratio 2 on a screen twice as dense. On X11 the
// ratio is Qt's scale factor; on Wayland, as a client of weston with its X11
// backend, it is weston's output scale, or with --by-qt Qt's scale factor on a
// scale-1 output. On X11 at ratio 1 a plain SDL2 loop drawing the same frame is
// measured the same way in the same X server, beside it; on Wayland, weston's
// own shared-memory demo client after it. With --screen-reader the game is
// measured without a screen reader and with Orca attached, in turn. With --wine, the Windows
// build under Wine beside it (WineFigures).
#include "AccessibilityBus.h"
#include "ChildProcess.h"
#include "FramePacing.h"
#include "Format.h"
#include "Game.h"
#include "Keyboard.h"
#include "Orca.h"
#include "Percentile.h"
#include "PingAnswer.h"
#include "ShmDemo.h"
#include "SteeringLatency.h"
#include "WaylandFigures.h"
#include "Weston.h"
#include "WineFigures.h"
#include "XServer.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#ifndef CYKLOBUCH_LOOP_PEER
#error "CYKLOBUCH_LOOP_PEER must name the SDL2 loop peer"
#endif

using namespace std::chrono_literals;

namespace {

constexpr int StartUps = 5;
constexpr auto FirstFrameTimeout = 5000ms;
constexpr auto SettleSpan = 1500ms;  // past the first pace calibration with a measured rate
constexpr auto FrameRateSpan = 3000ms;
constexpr auto PacingSpan = 10000ms;
constexpr auto CpuSpan = 5000ms;
constexpr int TimedPresses = 40;
constexpr int PingAsks = 40;
constexpr double BytesPerMiB = 1024.0 * 1024.0;
constexpr double Percent = 100.0;
constexpr const char* PeerCaption = "Cyklobuch: SDL2 loop peer";

double Milliseconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

// Where the CPU goes while a program runs: its own threads, the X server's, and on Wayland the
// compositor's, each as a share of one core; and how often the program's threads are woken.
struct CpuSplit {
    double client = 0.0;
    double server = 0.0;
    double compositor = 0.0;
    double wakeups = 0.0;                     // a second, all threads
    std::map<std::string, double> byThread;  // a second
    double updates = 0.0;                     // a second, X11 only
    double frames = 0.0;                      // a second
    double Together() const { return client + server + compositor; }
};

CpuSplit MeasureCpu(XServer& server, const Game& program, const Weston* weston, std::chrono::milliseconds span)
{
    const auto switchesBefore = ThreadSwitches(program.Pid());
    const auto clientBefore = CpuTime(program.Pid());
    const auto serverBefore = CpuTime(server.Pid());
    const auto compositorBefore = weston != nullptr ? CpuTime(weston->Pid()) : std::chrono::duration<double>{};
    const std::size_t updatesBefore = program.Updates();
    const std::size_t framesBefore = program.Frames();
    const auto wallBefore = std::chrono::steady_clock::now();
    server.Pump(span);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    CpuSplit split;
    split.client = (CpuTime(program.Pid()) - clientBefore) / wall * Percent;
    split.server = (CpuTime(server.Pid()) - serverBefore) / wall * Percent;
    if (weston != nullptr)
        split.compositor = (CpuTime(weston->Pid()) - compositorBefore) / wall * Percent;
    for (const auto& [thread, count] : ThreadSwitches(program.Pid())) {
        const auto before = switchesBefore.find(thread);
        const double perSecond
            = static_cast<double>(count - (before != switchesBefore.end() ? before->second : 0)) / wall.count();
        split.byThread[thread] = perSecond;
        split.wakeups += perSecond;
    }
    split.updates = static_cast<double>(program.Updates() - updatesBefore) / wall.count();
    split.frames = static_cast<double>(program.Frames() - framesBefore) / wall.count();
    return split;
}

std::string ThreadsText(const CpuSplit& split)
{
    std::string text;
    for (const auto& [thread, perSecond] : split.byThread) {
        if (perSecond < 0.5)
            continue;
        char part[64];
        std::snprintf(part, sizeof(part), "%s%s %.0f", text.empty() ? "" : ", ", thread.c_str(), perSecond);
        text += part;
    }
    return text.empty() ? "none" : text;
}

// What both loops are measured for.
struct LoopFigures {
    double firstPicture = 0.0;  // ms, the median of the starts
    double frameRate = 0.0;
    FramePacing pacing;
    CpuSplit paused;
    CpuSplit playing;
    SteeringLatency::Figures latency;
    PingAnswers pings;  // X11 only: on Wayland the compositor asks its own way
};

LoopFigures MeasurePlaying(XServer& server, Game& program, Keyboard& keys, const Weston* weston)
{
    const bool onWayland = weston != nullptr;
    LoopFigures figures;
    // Frames are counted by their repaints, and a bump's move repaints too: so the
    // rate and the intervals are measured where no dog is run over. So is the CPU, as
    // the peer plays no sounds: by then the game's sound device sleeps, and neither
    // loop pays for a sound.
    SteeringLatency latency(server, program, keys);
    latency.MoveToLane();
    figures.frameRate = program.MeasureFrameRate(FrameRateSpan);
    const std::size_t first = program.FrameTimes().size();
    figures.playing = MeasureCpu(server, program, weston, PacingSpan);
    const std::vector<Time>& times = program.FrameTimes();
    figures.pacing = MeasurePacing(std::vector<Time>(times.begin() + static_cast<std::ptrdiff_t>(first), times.end()),
                                   server.RefreshRate());
    figures.latency = latency.Measure(TimedPresses);
    if (!onWayland)
        figures.pings = MeasurePingAnswers(server, program, PingAsks);
    return figures;
}

// Enter pauses both loops; the game's sound device has slept by the time it is measured.
CpuSplit MeasurePaused(XServer& server, const Game& program, Keyboard& keys, const Weston* weston)
{
    keys.Tap(XK_Return);
    server.Pump(SettleSpan);
    return MeasureCpu(server, program, weston, CpuSpan);
}

std::string LatencyText(const SteeringLatency::Figures& latency)
{
    if (latency.milliseconds.empty())
        return "none timed";
    char text[64];
    std::snprintf(text, sizeof(text), "%.0f / %.0f / %.0f ms", Percentile(latency.milliseconds, 0.5),
                  Percentile(latency.milliseconds, 0.9), Percentile(latency.milliseconds, 1.0));
    return text;
}

std::string PressesText(const SteeringLatency::Figures& latency)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%zu of %d presses", latency.milliseconds.size(), latency.presses);
    std::string line = text;
    if (latency.unanswered > 0)
        line += ", " + std::to_string(latency.unanswered) + " unanswered";
    return line;
}

void Row(const char* figure, const std::string& game, const std::string& peer, const char* against)
{
    std::printf("  %-34s %-24s %-24s %s\n", figure, game.c_str(), peer.c_str(), against);
}

// The time from the start to the first picture, one run.
double FirstPicture(XServer& server, const std::filesystem::path& workDir, const GameEnvironment& environment)
{
    Game program(server, workDir, environment);
    program.WaitUntilPlaying();
    server.PumpUntil([&] { return program.FirstFrameAt().has_value(); }, FirstFrameTimeout);
    if (!program.FirstFrameAt())
        throw std::runtime_error("\"" + environment.caption + "\" never showed its start scene");
    return Milliseconds(*program.FirstFrameAt() - program.StartedAt());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void Measure(const std::filesystem::path& workDir, bool onWayland, int ratio, int westonScale)
{
    XServer server(workDir, onWayland ? WindowManager::None : WindowManager::Openbox, ratio);
    const auto weston = onWayland ? std::make_unique<Weston>(server, workDir, westonScale) : nullptr;
    const GameEnvironment environment{.compositor = weston.get(), .pixelRatio = ratio};
    Keyboard keys(server.Connection());
    // The peer is an X11 program drawn at ratio 1: it needs the window manager
    // that the Wayland run does without, and a screen of its density.
    const bool withPeer = !onWayland && ratio == 1;
    GameEnvironment peerEnvironment;
    peerEnvironment.program = CYKLOBUCH_LOOP_PEER;
    peerEnvironment.caption = PeerCaption;

    // Started in turn, so that both meet the same machine.
    std::vector<double> firstPictures;
    std::vector<double> peerFirstPictures;
    for (int run = 0; run < StartUps; ++run) {
        firstPictures.push_back(FirstPicture(server, workDir, environment));
        if (withPeer)
            peerFirstPictures.push_back(FirstPicture(server, workDir, peerEnvironment));
    }

    LoopFigures game;
    game.firstPicture = Median(firstPictures);
    double resident = 0.0;
    {
        Game running(server, workDir, environment);
        running.WaitUntilPlaying();
        keys.Tap(XK_n, {XK_Control_L});
        server.Pump(SettleSpan);
        const double firstPicture = game.firstPicture;
        game = MeasurePlaying(server, running, keys, weston.get());
        game.firstPicture = firstPicture;
        resident = static_cast<double>(ResidentBytes(running.Pid())) / BytesPerMiB;
        game.paused = MeasurePaused(server, running, keys, weston.get());
    }
    std::optional<LoopFigures> peer;
    if (withPeer) {
        Game running(server, workDir, peerEnvironment);
        running.WaitUntilPlaying();
        server.Pump(SettleSpan);
        peer = MeasurePlaying(server, running, keys, nullptr);
        peer->firstPicture = Median(peerFirstPictures);
        peer->paused = MeasurePaused(server, running, keys, nullptr);
    }
    // On Wayland weston's own shared-memory client stands beside the game, after it.
    std::optional<ShmDemoFigures> demo;
    if (onWayland) {
        const CallCounter presents(weston->Pid(), "libweston-", "weston_output_finish_frame");
        const auto runtime = workDir / "shm-demo-runtime";
        MakePrivateFolder(runtime);
        const auto start = [&](const std::vector<std::string>& argv) {
            ChildOptions options;
            options.environment = {"XDG_RUNTIME_DIR=" + runtime.string(), "WAYLAND_DISPLAY=" + weston->Socket().string()};
            return std::make_unique<ChildProcess>(argv, options);
        };
        demo = MeasureShmDemo(start, weston->Pid(), presents, CpuSpan);
    }
    const auto ofPeer = [&](const std::function<std::string(const LoopFigures&)>& text) {
        return peer ? text(*peer) : std::string("-");
    };
    const auto againstPeer = [&](const std::function<double(const LoopFigures&)>& figure) {
        return peer ? Format("%.2f", figure(game) / figure(*peer)) : std::string("-");
    };

    std::printf("Cyklobuch from outside (Xvfb %dx%d, refresh %.0f Hz, %s, pixel ratio %d%s)\n",
                server.Width(), server.Height(), server.RefreshRate(),
                onWayland ? "a Wayland client of weston with its X11 backend" : "openbox", ratio,
                ratio == 1 ? ""
                : onWayland && westonScale == ratio ? " from weston's output scale"
                                                    : " from Qt's scale factor");
    std::printf("  resident memory           %6.1f MiB                                         goal: under 80 MiB\n",
                resident);
    std::printf("\n");
    Row("", "the game", "SDL2 loop peer", "game / peer");
    const auto share = [](double percent) { return Format("%.2f %% of one core", percent); };
    Row("first picture, median of 5", Format("%.0f ms", game.firstPicture),
        ofPeer([](const LoopFigures& f) { return Format("%.0f ms", f.firstPicture); }),
        againstPeer([](const LoopFigures& f) { return f.firstPicture; }).c_str());
    Row("frame rate", Format("%.2f fps", game.frameRate),
        ofPeer([](const LoopFigures& f) { return Format("%.2f fps", f.frameRate); }), "");
    Row("CPU playing, the program", share(game.playing.client),
        ofPeer([&](const LoopFigures& f) { return share(f.playing.client); }),
        againstPeer([](const LoopFigures& f) { return f.playing.client; }).c_str());
    Row("  the X server", share(game.playing.server), ofPeer([&](const LoopFigures& f) { return share(f.playing.server); }),
        "");
    if (onWayland)
        Row("  weston", share(game.playing.compositor), "-", "");
    Row("  together", share(game.playing.Together()),
        ofPeer([&](const LoopFigures& f) { return share(f.playing.Together()); }),
        againstPeer([](const LoopFigures& f) { return f.playing.Together(); }).c_str());
    Row("  wake-ups a second", Format("%.0f", game.playing.wakeups),
        ofPeer([](const LoopFigures& f) { return Format("%.0f", f.playing.wakeups); }), "");
    std::printf("    by thread: %s\n", ThreadsText(game.playing).c_str());
    if (!onWayland)
        Row("  updates / frames a second", Format("%.1f / %.1f", game.playing.updates, game.playing.frames),
            ofPeer([](const LoopFigures& f) { return Format("%.1f / %.1f", f.playing.updates, f.playing.frames); }),
            "");
    const CpuSplit& paused = game.paused;
    Row("CPU paused, the program", share(paused.client),
        ofPeer([&](const LoopFigures& f) { return share(f.paused.client); }),
        againstPeer([](const LoopFigures& f) { return f.paused.client; }).c_str());
    Row("  the X server", share(paused.server), ofPeer([&](const LoopFigures& f) { return share(f.paused.server); }),
        "");
    if (onWayland)
        Row("  weston", share(paused.compositor), "-", "");
    Row("  wake-ups a second", Format("%.0f", paused.wakeups),
        ofPeer([](const LoopFigures& f) { return Format("%.0f", f.paused.wakeups); }), "");
    if (!onWayland)
        Row("  updates / frames a second", Format("%.1f / %.1f", paused.updates, paused.frames),
            ofPeer([](const LoopFigures& f) { return Format("%.1f / %.1f", f.paused.updates, f.paused.frames); }), "");
    std::printf("    by thread: %s\n", ThreadsText(paused).c_str());
    if (peer)
        std::printf("    the peer, paused, only wakes on each tick: it draws and sends nothing\n");
    Row("input latency, median/p90/max", LatencyText(game.latency),
        ofPeer([](const LoopFigures& f) { return LatencyText(f.latency); }), "");
    Row("  presses timed", PressesText(game.latency), ofPeer([](const LoopFigures& f) { return PressesText(f.latency); }),
        "");
    const auto intervals = [](const LoopFigures& f) {
        return Format("%lu / %lu ms", f.pacing.p99IntervalMs, f.pacing.maxIntervalMs);
    };
    const auto late = [](const LoopFigures& f) { return Format("%zu of %zu", f.pacing.late, f.pacing.frames - 1); };
    const auto offTick = [](const LoopFigures& f) { return Format("%zu", f.pacing.offTick); };
    const auto pings = [](const LoopFigures& f) {
        if (f.pings.milliseconds.empty())
            return std::string("none answered");
        std::string text = Format("%.1f / %.1f ms", Percentile(f.pings.milliseconds, 0.5), Percentile(f.pings.milliseconds, 1.0));
        if (f.pings.unanswered > 0)
            text += ", " + std::to_string(f.pings.unanswered) + " unanswered";
        return text;
    };
    if (!onWayland)
        Row("window answers pings, median/max", pings(game), ofPeer(pings), "");
    Row("frame intervals, p99/max", intervals(game), ofPeer(intervals), "");
    Row("  over 1.5 periods in 10 s", late(game), ofPeer(late), "");
    Row("  frames off the tick by > 2 ms", offTick(game), ofPeer(offTick), "");
    if (demo) {
        std::printf("  weston-presentation-shm, after the game: %.2f fps reach weston's output, weston %.2f %% of one core\n",
                    demo->frameRate, demo->compositorCpu);
    }
}

// What a screen reader costs the game while it is steered: the latency of the steering
// keys, and the CPU while an arrow is held, its key repeating.
struct SteeredFigures {
    SteeringLatency::Figures latency;
    CpuSplit held;
    FramePacing pacing;
    double orcaCpu = -1.0;  // % of one core, while the arrow is held; below 0 without Orca
};

SteeredFigures MeasureSteered(XServer& server, Keyboard& keys, const std::filesystem::path& workDir,
                              const GameEnvironment& environment, const Orca* orca)
{
    SteeredFigures figures;
    Game running(server, workDir, environment);
    running.WaitUntilPlaying();
    // Orca has found the game once it has named the picture.
    const auto named = [&] {
        const auto spoken = orca->Spoken();
        return std::any_of(spoken.begin(), spoken.end(), [](const Orca::Utterance& u) { return u.text == "Hrací plocha plátno"; });
    };
    if (orca != nullptr && !server.PumpUntil(named, FirstFrameTimeout))
        throw std::runtime_error("Orca never named the game's picture");
    keys.Tap(XK_n, {XK_Control_L});
    server.Pump(SettleSpan);
    SteeringLatency latency(server, running, keys);
    latency.MoveToLane();
    figures.latency = latency.Measure(TimedPresses);
    // Held towards the lane's side, where the handlebars stay at the edge and run over nothing.
    const std::size_t first = running.FrameTimes().size();
    const auto orcaBefore = orca != nullptr ? CpuTime(orca->Pid()) : std::chrono::duration<double>{};
    const auto wallBefore = std::chrono::steady_clock::now();
    {
        HeldKey left(keys, XK_Left);
        figures.held = MeasureCpu(server, running, nullptr, CpuSpan);
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    if (orca != nullptr)
        figures.orcaCpu = (CpuTime(orca->Pid()) - orcaBefore) / wall * Percent;
    const std::vector<Time>& times = running.FrameTimes();
    figures.pacing = MeasurePacing(std::vector<Time>(times.begin() + static_cast<std::ptrdiff_t>(first), times.end()),
                                   server.RefreshRate());
    return figures;
}

void MeasureUnderScreenReader(const std::filesystem::path& workDir)
{
    constexpr int Rounds = 2;
    XServer server(workDir, WindowManager::Openbox, 1);
    Keyboard keys(server.Connection());
    AccessibilityBus bus(workDir, AccessibilityBus::Launch::Immediately);
    std::vector<SteeredFigures> alone;
    std::vector<SteeredFigures> heard;
    for (int round = 0; round < Rounds; ++round) {
        alone.push_back(MeasureSteered(server, keys, workDir, {}, nullptr));
        const Orca orca(bus, server.DisplayName(), workDir / ("round-" + std::to_string(round)));
        GameEnvironment environment;
        environment.more = bus.ClientEnvironment();
        heard.push_back(MeasureSteered(server, keys, workDir, environment, &orca));
    }
    std::printf("Cyklobuch steered with and without Orca attached (Xvfb %dx%d, refresh %.0f Hz, openbox), %d rounds in turn\n",
                server.Width(), server.Height(), server.RefreshRate(), Rounds);
    for (int round = 0; round < Rounds; ++round) {
        for (const auto& [who, figures] : {std::pair{"without Orca", alone[round]}, std::pair{"with Orca", heard[round]}}) {
            std::printf("  round %d, %-13s latency %s (%s); Left held: the game %.2f %% of one core, the X server %.2f %%",
                        round + 1, who, LatencyText(figures.latency).c_str(), PressesText(figures.latency).c_str(),
                        figures.held.client, figures.held.server);
            if (figures.orcaCpu >= 0)
                std::printf(", Orca %.2f %%", figures.orcaCpu);
            std::printf("; frames over 1.5 periods %zu of %zu\n    by thread: %s\n", figures.pacing.late,
                        figures.pacing.frames - 1, ThreadsText(figures.held).c_str());
        }
        std::printf("  round %d: with Orca / without, the game's CPU with Left held: %.2f\n", round + 1,
                    heard[round].held.client / alone[round].held.client);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool onWayland = false;
    bool byQt = false;
    bool screenReader = false;
    std::optional<std::string> windowsZip;  // empty: the one the build names
    int ratio = 1;
    bool understood = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option(argv[i]);
        if (option == "--wayland")
            onWayland = true;
        else if (option == "--by-qt")
            byQt = true;
        else if (option == "--screen-reader")
            screenReader = true;
        else if (option == "--wine")
            windowsZip = "";
        else if (option.starts_with("--wine="))
            windowsZip = std::string(option.substr(std::string_view("--wine=").size()));
        else if (option == "--ratio=2" || option == "--ratio=3")
            ratio = option.back() - '0';
        else
            understood = false;
    }
    if (!understood || (byQt && (!onWayland || ratio == 1)) || (screenReader && (onWayland || ratio != 1))
        || (windowsZip && (onWayland || ratio != 1 || screenReader))) {
        std::fprintf(stderr,
                     "usage: e2e_figures [--wayland [--by-qt]] [--ratio=2 | --ratio=3] | --screen-reader | --wine[=ZIP]\n");
        return EXIT_FAILURE;
    }
    const int westonScale = byQt ? 1 : ratio;
    int result = EXIT_SUCCESS;
    std::filesystem::path workDir;
    try {
        workDir = MakeWorkDir("cyklobuch-figures");
        if (windowsZip)
            MeasureUnderWine(workDir, *windowsZip);
        else if (screenReader)
            MeasureUnderScreenReader(workDir);
        else if (onWayland && ratio == 1)
            MeasureOnWayland(workDir);
        else
            Measure(workDir, onWayland, ratio, westonScale);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "e2e_figures: %s\n", error.what());
        result = EXIT_FAILURE;
    }
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
    return result;
}
