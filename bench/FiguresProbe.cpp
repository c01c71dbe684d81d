// Measures the shipped game from outside, the way the play-through tests see
// it, and prints the figures bench/run-e2e-figures reports: on X11 under
// openbox, or with --wayland under the compositors players run (WaylandFigures);
// with --ratio=2 drawn at pixel ratio 2 on a screen twice as dense. On X11 the
// ratio is Qt's scale factor; on Wayland, as a client of weston with its X11
// backend, it is weston's output scale, or with --by-qt Qt's scale factor on a
// scale-1 output. On X11 at ratio 1 its peers are measured the same way in the
// same X server, started in turn with it: a plain SDL2 loop drawing the same
// frame, any other loop given with --peer, and for the first picture a minimal
// Qt Widgets window; there the CPU is measured in four states, over several
// rounds. On X11 the first pictures are also timed in a second X server with no
// window manager, as ../shared/probes/firstframe times them there. On Wayland,
// weston's own shared-memory demo client after it. With --screen-reader the game
// is measured without a screen reader and with Orca attached, in turn. With --wine, the
// Windows build under Wine beside it (WineFigures).
#include "bench/Format.h"
#include "bench/PingAnswer.h"
#include "bench/ProcessCpu.h"
#include "bench/ShmDemo.h"
#include "bench/SteeringLatency.h"
#include "bench/WaylandFigures.h"
#include "bench/WineFigures.h"
#include "harness/AccessibilityBus.h"
#include "harness/ChildProcess.h"
#include "harness/FramePacing.h"
#include "harness/Game.h"
#include "harness/Keyboard.h"
#include "harness/Orca.h"
#include "harness/Percentile.h"
#include "harness/ProcessFigures.h"
#include "harness/XServer.h"
#include "harness/XSession.h"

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
#ifndef CYKLOBUCH_QT_PEER
#error "CYKLOBUCH_QT_PEER must name the Qt Widgets window peer"
#endif

using namespace std::chrono_literals;

namespace {

constexpr int DefaultStartUps = 5;
constexpr int DefaultRounds = 3;
constexpr auto OrcaFindsTheGame = 5000ms;
constexpr auto SettleSpan = 1500ms;  // past the first pace calibration with a measured rate
constexpr auto FrameRateSpan = 3000ms;
constexpr auto PacingSpan = 10000ms;
constexpr auto CpuSpan = 5000ms;
constexpr auto CpuReadEvery = 100ms;
// A held key repeats only after the server's delay (660 ms unless set otherwise).
constexpr auto RepeatsUnderWay = 1000ms;
constexpr auto InLane = 500ms;
constexpr int TimedPresses = 40;
constexpr int PingAsks = 40;
constexpr double BytesPerMiB = 1024.0 * 1024.0;
constexpr double Percent = 100.0;
constexpr const char* PeerCaption = "Cyklobuch: SDL2 loop peer";
constexpr const char* QtPeerCaption = "Cyklobuch: Qt Widgets peer";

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
    std::map<std::string, double> cpuByThread;  // % of one core, by thread name
    double updates = 0.0;                     // a second, X11 only
    double frames = 0.0;                      // a second
    double Together() const { return client + server + compositor; }
};

CpuSplit MeasureCpu(XServer& server, const Game& program, const WaylandCompositor* weston, std::chrono::milliseconds span)
{
    const auto switchesBefore = ThreadSwitches(program.Pid());
    ProcessCpu client(program.Pid());
    ProcessCpu xServer(server.Pid());
    std::optional<ProcessCpu> compositor;
    if (weston != nullptr)
        compositor.emplace(weston->Pid());
    const std::size_t updatesBefore = program.Updates();
    const std::size_t framesBefore = program.Frames();
    const auto wallBefore = std::chrono::steady_clock::now();
    const auto end = wallBefore + span;
    for (auto now = wallBefore; now < end; now = std::chrono::steady_clock::now()) {
        server.Pump(std::min(CpuReadEvery, std::chrono::ceil<std::chrono::milliseconds>(end - now)));
        client.Read();
        xServer.Read();
        if (compositor)
            compositor->Read();
    }
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    CpuSplit split;
    split.client = client.Taken() / wall * Percent;
    split.server = xServer.Taken() / wall * Percent;
    if (compositor)
        split.compositor = compositor->Taken() / wall * Percent;
    for (const auto& [thread, count] : ThreadSwitches(program.Pid())) {
        const auto before = switchesBefore.find(thread);
        const double perSecond
            = static_cast<double>(count - (before != switchesBefore.end() ? before->second : 0)) / wall.count();
        split.byThread[thread] = perSecond;
        split.wakeups += perSecond;
    }
    for (const auto& [thread, taken] : client.TakenByName())
        split.cpuByThread[thread] = taken / wall * Percent;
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

// What a player's session puts a loop through, one CPU figure each: in the lane left of
// the dogs with no key held; there with Left held down, so that the X server's key
// repeats keep coming; in the middle of the road, where now and then a dog is run
// over (in the game: a yelp, and the bump); and there once more with the game's sounds
// off (Ctrl+Z), as the peers play none: the difference is what mixing the sounds costs.
struct CpuStates {
    CpuSplit lane;
    CpuSplit held;
    CpuSplit dogLane;
    CpuSplit dogLaneSilent;
};

// Each thread's CPU over the rounds: the median, and the range where there are several.
std::string ThreadCpuText(const std::vector<CpuStates>& rounds, CpuSplit CpuStates::*state)
{
    std::map<std::string, std::vector<double>> byThread;
    for (const CpuStates& states : rounds) {
        for (const auto& [thread, percent] : (states.*state).cpuByThread)
            byThread[thread].push_back(percent);
    }
    std::string text;
    for (auto& [thread, values] : byThread) {
        std::sort(values.begin(), values.end());
        if (values.back() < 0.005)
            continue;
        text += (text.empty() ? "" : ", ") + thread + " "
            + (values.size() == 1 ? Format("%.2f", values.front())
                                  : Format("%.2f (%.2f-%.2f)", values[values.size() / 2], values.front(), values.back()));
    }
    return text.empty() ? "none" : text;
}

// What every loop is measured for.
struct LoopFigures {
    double firstPicture = 0.0;  // ms, the median of the starts
    double firstPictureBare = 0.0;  // the same in an X server with no window manager, X11 only
    double frameRate = 0.0;
    FramePacing pacing;
    std::optional<CpuSplit> paused;  // for a loop that pauses
    CpuSplit playing;  // in the lane, over the pacing span
    SteeringLatency::Figures latency;
    PingAnswers pings;  // X11 only: on Wayland the compositor asks its own way
    std::vector<CpuStates> rounds;  // X11 at ratio 1: one a round
    double resident = 0.0;  // MiB
};

// A loop that does not steer (one given with --peer) is measured where it stands, and its latency is not.
LoopFigures MeasurePlaying(XServer& server, Game& program, Keyboard& keys, const WaylandCompositor* weston, bool steers)
{
    const bool onWayland = weston != nullptr;
    LoopFigures figures{};
    // Frames are counted by their repaints, and a bump's move repaints too: so the
    // rate and the intervals are measured where no dog is run over. So is the CPU, as
    // the peer plays no sounds: by then the game's sound device sleeps, and neither
    // loop pays for a sound.
    std::optional<SteeringLatency> latency;
    if (steers) {
        latency.emplace(server, program, keys);
        latency->MoveToLane();
    }
    figures.frameRate = program.MeasureFrameRate(FrameRateSpan);
    const std::size_t first = program.FrameTimes().size();
    figures.playing = MeasureCpu(server, program, weston, PacingSpan);
    const std::vector<Time>& times = program.FrameTimes();
    figures.pacing = MeasurePacing(std::vector<Time>(times.begin() + static_cast<std::ptrdiff_t>(first), times.end()),
                                   server.RefreshRate());
    if (latency)
        figures.latency = latency->Measure(TimedPresses);
    if (!onWayland)
        figures.pings = MeasurePingAnswers(server, program, PingAsks);
    return figures;
}

// The states of CpuStates, one after the other. A loop whose handlebars cannot be read
// (one given with --peer) steps no world of the game's: its lanes are where it stands.
CpuStates MeasureStates(XServer& server, Game& program, Keyboard& keys, bool steers, bool sounds)
{
    std::optional<SteeringLatency> lanes;
    if (steers)
        lanes.emplace(server, program, keys);
    CpuStates states;
    if (lanes)
        lanes->MoveToLane();
    server.Pump(InLane);
    states.lane = MeasureCpu(server, program, nullptr, CpuSpan);
    {
        const HeldKey left(keys, XK_Left);
        server.Pump(RepeatsUnderWay);
        states.held = MeasureCpu(server, program, nullptr, CpuSpan);
    }
    if (lanes)
        lanes->MoveToDogLane();
    server.Pump(InLane);
    states.dogLane = MeasureCpu(server, program, nullptr, CpuSpan);
    if (sounds) {
        keys.Tap(XK_z, {XK_Control_L});
        // By then the sound device has slept: a second after the last sound.
        server.Pump(SettleSpan);
    }
    states.dogLaneSilent = MeasureCpu(server, program, nullptr, CpuSpan);
    return states;
}

// Enter pauses both loops; the game's sound device has slept by the time it is measured.
CpuSplit MeasurePaused(XServer& server, const Game& program, Keyboard& keys, const WaylandCompositor* weston)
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

// One row of the table: a figure's name, then a column for each program and for each ratio.
void Row(const char* figure, const std::vector<std::string>& columns)
{
    std::printf("  %-34s", figure);
    for (const std::string& column : columns)
        std::printf(" %-24s", column.c_str());
    std::printf("\n");
}

// The time from the start to the first picture, one run.
double FirstPicture(XServer& server, const std::filesystem::path& workDir, const GameEnvironment& environment)
{
    Game program(server, workDir, environment);
    program.WaitUntilShown();
    return Milliseconds(*program.FirstFrameAt() - program.StartedAt());
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// "1.52 %" for one value, "1.52 % (1.48-1.60)" for several: the median and the range.
std::string RangeText(std::vector<double> values, const char* unit)
{
    std::sort(values.begin(), values.end());
    if (values.size() == 1)
        return Format("%.2f%s", values.front(), unit);
    return Format("%.2f%s (%.2f-%.2f)", Median(values), unit, values.front(), values.back());
}

// A program measured beside the game, and how.
struct Program {
    std::string title;  // its column
    GameEnvironment environment;
    bool loops = true;          // it draws frames: its CPU and frames are measured too
    bool steers = true;         // its handlebars can be read, and it steps the game's world
    bool startsPaused = false;  // Ctrl+N sets it going (the game)
    bool pauses = true;         // Enter pauses it
    bool sounds = false;        // it plays sounds, and Ctrl+Z turns them off (the game)
    LoopFigures figures{};
};

struct Options {
    bool onWayland = false;
    bool byQt = false;
    int ratio = 1;
    int rounds = DefaultRounds;
    int startUps = DefaultStartUps;
    bool firstPicturesOnly = false;
    std::vector<std::string> peers;  // other loops, from --peer
};

// Starts the program and measures it: on the first round through, then its CPU states where asked.
void MeasureRound(XServer& server, const std::filesystem::path& workDir, Keyboard& keys, Program& program,
                  const WaylandCompositor* weston, bool firstRound, bool inStates)
{
    Game running(server, workDir, program.environment);
    running.WaitUntilPlaying();
    if (program.startsPaused)
        keys.Tap(XK_n, {XK_Control_L});
    server.Pump(SettleSpan);
    LoopFigures& figures = program.figures;
    if (firstRound) {
        LoopFigures measured = MeasurePlaying(server, running, keys, weston, program.steers);
        measured.firstPicture = figures.firstPicture;
        measured.firstPictureBare = figures.firstPictureBare;
        measured.resident = static_cast<double>(ResidentBytes(running.Pid())) / BytesPerMiB;
        figures = measured;
    }
    if (inStates)
        figures.rounds.push_back(MeasureStates(server, running, keys, program.steers, program.sounds));
    if (firstRound && program.pauses)
        figures.paused = MeasurePaused(server, running, keys, weston);
}

void PrintFigures(const XServer& server, const std::vector<Program>& programs, const Options& options,
                  const std::optional<ShmDemoFigures>& demo);

void Measure(const std::filesystem::path& workDir, const Options& options)
{
    const bool onWayland = options.onWayland;
    const int ratio = options.ratio;
    const int westonScale = options.byQt ? 1 : ratio;
    const XSession session(workDir, onWayland ? DesktopKind::On(Compositor::Weston) : DesktopKind{}, ratio, westonScale);
    XServer& server = session.Server();
    const WaylandCompositor* weston = session.Compositor();
    Keyboard keys(server.Connection());
    // The peers are X11 programs drawn at ratio 1: they need the window manager
    // that the Wayland run does without, and a screen of its density.
    const bool withPeers = !onWayland && ratio == 1;
    std::vector<Program> programs;
    programs.push_back({.title = "the game",
                        .environment = {.compositor = session.Compositor(), .pixelRatio = ratio},
                        .startsPaused = true,
                        .sounds = true});
    if (withPeers) {
        programs.push_back({.title = "SDL2 loop peer",
                            .environment = {.program = CYKLOBUCH_LOOP_PEER, .caption = PeerCaption}});
        for (const std::string& peer : options.peers) {
            programs.push_back({.title = std::filesystem::path(peer).filename().string(),
                                .environment = {.program = peer, .caption = ""},
                                .steers = false,
                                .pauses = false});
        }
        programs.push_back({.title = "Qt Widgets peer",
                            .environment = {.program = CYKLOBUCH_QT_PEER, .caption = QtPeerCaption},
                            .loops = false,
                            .steers = false,
                            .pauses = false});
    }

    // Started in turn, so that all meet the same machine. On X11 also in a server with no
    // window manager, where the outside probe's top-level windows are the programs' own.
    {
        std::optional<XSession> bare;
        if (!onWayland) {
            std::filesystem::create_directories(workDir / "bare");
            bare.emplace(workDir / "bare", DesktopKind{WindowManager::None}, ratio);
        }
        std::map<std::string, std::vector<double>> firstPictures;
        std::map<std::string, std::vector<double>> bareFirstPictures;
        for (int run = 0; run < options.startUps; ++run) {
            for (Program& program : programs) {
                firstPictures[program.title].push_back(FirstPicture(server, workDir, program.environment));
                if (bare)
                    bareFirstPictures[program.title].push_back(FirstPicture(bare->Server(), workDir, program.environment));
            }
        }
        for (Program& program : programs) {
            program.figures.firstPicture = Median(firstPictures[program.title]);
            if (bare)
                program.figures.firstPictureBare = Median(bareFirstPictures[program.title]);
        }
    }
    const int rounds = options.firstPicturesOnly ? 0 : withPeers ? options.rounds : 1;
    for (int round = 0; round < rounds; ++round) {
        for (Program& program : programs) {
            if (program.loops)
                MeasureRound(server, workDir, keys, program, weston, round == 0, withPeers);
        }
    }
    // On Wayland weston's own shared-memory client stands beside the game, after it.
    std::optional<ShmDemoFigures> demo;
    if (onWayland && !options.firstPicturesOnly) {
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
    PrintFigures(server, programs, options, demo);
}

// The rows, with a column for each loop and, against the game, one for each peer: the
// ratio of the two, or where several rounds were measured, the range of the rounds' ratios.
void PrintFigures(const XServer& server, const std::vector<Program>& programs, const Options& options,
                  const std::optional<ShmDemoFigures>& demo)
{
    const bool onWayland = options.onWayland;
    const int ratio = options.ratio;
    std::vector<const LoopFigures*> loops;
    std::vector<std::string> titles;
    const Program* qtPeer = nullptr;
    for (const Program& program : programs) {
        if (program.loops) {
            loops.push_back(&program.figures);
            titles.push_back(program.title);
        } else {
            qtPeer = &program;
        }
    }
    const LoopFigures& game = *loops.front();
    for (std::size_t peer = 1; peer < loops.size(); ++peer)
        titles.push_back("game / " + titles[peer]);
    // The loops' figures, then the game's against each peer's.
    const auto row = [&](const char* figure, const std::function<std::string(const LoopFigures&)>& text,
                         const std::function<double(const LoopFigures&)>& against = {}) {
        std::vector<std::string> columns;
        for (const LoopFigures* loop : loops)
            columns.push_back(text(*loop));
        for (std::size_t peer = 1; peer < loops.size() && against; ++peer) {
            const double of = against(*loops[peer]);
            columns.push_back(of > 0.0 ? Format("%.2f", against(game) / of) : std::string("-"));
        }
        Row(figure, columns);
    };
    const auto share = [](double percent) { return Format("%.2f %% of one core", percent); };

    std::printf("Cyklobuch from outside (Xvfb %dx%d, refresh %.0f Hz, %s, pixel ratio %d%s)\n",
                server.Width(), server.Height(), server.RefreshRate(),
                onWayland ? "a Wayland client of weston with its X11 backend" : "openbox", ratio,
                ratio == 1 ? ""
                : onWayland && !options.byQt ? " from weston's output scale"
                                             : " from Qt's scale factor");
    std::printf("\n");
    Row("", titles);
    if (!options.firstPicturesOnly)
        row("resident memory", [](const LoopFigures& f) { return Format("%.1f MiB", f.resident); });
    row(Format("first picture, median of %d", options.startUps).c_str(),
        [](const LoopFigures& f) { return Format("%.0f ms", f.firstPicture); },
        [](const LoopFigures& f) { return f.firstPicture; });
    if (qtPeer != nullptr) {
        const double floor = qtPeer->figures.firstPicture;
        std::printf("    %s, started in turn: %.0f ms; the game %.2f times that\n", qtPeer->title.c_str(), floor,
                    game.firstPicture / floor);
    }
    if (!onWayland) {
        row("  with no window manager", [](const LoopFigures& f) { return Format("%.0f ms", f.firstPictureBare); },
            [](const LoopFigures& f) { return f.firstPictureBare; });
        if (qtPeer != nullptr) {
            const double floor = qtPeer->figures.firstPictureBare;
            std::printf("    %s there: %.0f ms; the game %.2f times that\n", qtPeer->title.c_str(), floor,
                        game.firstPictureBare / floor);
        }
    }
    if (options.firstPicturesOnly)
        return;
    row("frame rate", [](const LoopFigures& f) { return Format("%.2f fps", f.frameRate); });
    const auto cpuRows = [&](const char* title, const std::function<const CpuSplit&(const LoopFigures&)>& split) {
        row(title, [&](const LoopFigures& f) { return share(split(f).client); },
            [&](const LoopFigures& f) { return split(f).client; });
        row("  the X server", [&](const LoopFigures& f) { return share(split(f).server); });
        if (onWayland)
            row("  weston", [&](const LoopFigures& f) { return share(split(f).compositor); });
        row("  together", [&](const LoopFigures& f) { return share(split(f).Together()); },
            [&](const LoopFigures& f) { return split(f).Together(); });
        row("  wake-ups a second", [&](const LoopFigures& f) { return Format("%.0f", split(f).wakeups); });
        std::printf("    by thread: %s\n", ThreadsText(split(game)).c_str());
        if (!onWayland)
            row("  updates / frames a second",
                [&](const LoopFigures& f) { return Format("%.1f / %.1f", split(f).updates, split(f).frames); });
    };
    // Over the rounds, each loop's range, and the range of the game's ratios to each peer in the same round.
    const auto stateRows = [&](const char* title, CpuSplit CpuStates::*state) {
        const auto ranges = [&](const char* figure, const std::function<double(const CpuSplit&)>& value, bool against) {
            std::vector<std::string> columns;
            for (const LoopFigures* loop : loops) {
                std::vector<double> values;
                for (const CpuStates& states : loop->rounds)
                    values.push_back(value(states.*state));
                columns.push_back(RangeText(values, " %"));
            }
            for (std::size_t peer = 1; peer < loops.size() && against; ++peer) {
                std::vector<double> ratios;
                for (std::size_t round = 0; round < game.rounds.size() && round < loops[peer]->rounds.size(); ++round)
                    ratios.push_back(value(game.rounds[round].*state) / value(loops[peer]->rounds[round].*state));
                columns.push_back(RangeText(ratios, ""));
            }
            Row(figure, columns);
        };
        std::printf("  %s, over %d rounds, median (range):\n", title, options.rounds);
        ranges("  the program", [](const CpuSplit& split) { return split.client; }, true);
        ranges("  the X server", [](const CpuSplit& split) { return split.server; }, false);
        ranges("  together", [](const CpuSplit& split) { return split.Together(); }, true);
        row("  updates / frames a second (round 1)", [&](const LoopFigures& f) {
            const CpuSplit& split = f.rounds.front().*state;
            return Format("%.1f / %.1f", split.updates, split.frames);
        });
        std::printf("    the game's threads woken a second: %s\n", ThreadsText(game.rounds.front().*state).c_str());
        std::printf("    the game's threads, %% of one core: %s\n", ThreadCpuText(game.rounds, state).c_str());
    };
    if (game.rounds.empty()) {
        cpuRows("CPU playing, the program", [](const LoopFigures& f) -> const CpuSplit& { return f.playing; });
    } else {
        std::printf("  CPU, %% of one core, each state %lld s:\n", static_cast<long long>(CpuSpan.count() / 1000));
        stateRows("in the lane left of the dogs, no key held", &CpuStates::lane);
        stateRows("there with Left held down, its key repeats arriving", &CpuStates::held);
        stateRows("in the middle of the road, where dogs are run over", &CpuStates::dogLane);
        stateRows("there with the game's sounds off (Ctrl+Z)", &CpuStates::dogLaneSilent);
    }
    // A peer that does not pause (one given with --peer) has no paused figures.
    const auto paused = [&](const std::function<std::string(const CpuSplit&)>& text) {
        return [text](const LoopFigures& f) { return f.paused ? text(*f.paused) : std::string("-"); };
    };
    row("CPU paused, the program", paused([&](const CpuSplit& split) { return share(split.client); }),
        [](const LoopFigures& f) { return f.paused ? f.paused->client : 0.0; });
    row("  the X server", paused([&](const CpuSplit& split) { return share(split.server); }));
    if (onWayland)
        row("  weston", paused([&](const CpuSplit& split) { return share(split.compositor); }));
    row("  wake-ups a second", paused([](const CpuSplit& split) { return Format("%.0f", split.wakeups); }));
    if (!onWayland)
        row("  updates / frames a second",
            paused([](const CpuSplit& split) { return Format("%.1f / %.1f", split.updates, split.frames); }));
    std::printf("    by thread: %s\n", ThreadsText(*game.paused).c_str());
    if (loops.size() > 1)
        std::printf("    the SDL2 loop peer, paused, only wakes on each tick: it draws and sends nothing\n");
    row("input latency, median/p90/max", [](const LoopFigures& f) { return LatencyText(f.latency); });
    row("  presses timed", [](const LoopFigures& f) { return PressesText(f.latency); });
    const auto pings = [](const LoopFigures& f) {
        if (f.pings.milliseconds.empty())
            return std::string("none answered");
        std::string text = Format("%.1f / %.1f ms", Percentile(f.pings.milliseconds, 0.5), Percentile(f.pings.milliseconds, 1.0));
        if (f.pings.unanswered > 0)
            text += ", " + std::to_string(f.pings.unanswered) + " unanswered";
        return text;
    };
    if (!onWayland)
        row("window answers pings, median/max", pings);
    row("frame intervals, p99/max",
        [](const LoopFigures& f) { return Format("%lu / %lu ms", f.pacing.p99IntervalMs, f.pacing.maxIntervalMs); });
    row("  over 1.5 periods in 10 s", [](const LoopFigures& f) {
        return f.pacing.frames > 0 ? Format("%zu of %zu", f.pacing.late, f.pacing.frames - 1) : std::string("-");
    });
    row("  frames off the tick by > 2 ms", [](const LoopFigures& f) { return Format("%zu", f.pacing.offTick); });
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
    if (orca != nullptr && !server.PumpUntil(named, OrcaFindsTheGame))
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
    const XSession session(workDir, DesktopKind{});
    XServer& server = session.Server();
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
    Options options;
    bool screenReader = false;
    std::optional<std::string> windowsZip;  // empty: the one the build names
    bool understood = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option(argv[i]);
        if (option == "--wayland")
            options.onWayland = true;
        else if (option == "--by-qt")
            options.byQt = true;
        else if (option == "--screen-reader")
            screenReader = true;
        else if (option == "--wine")
            windowsZip = "";
        else if (option.starts_with("--wine="))
            windowsZip = std::string(option.substr(std::string_view("--wine=").size()));
        else if (option == "--ratio=2" || option == "--ratio=3")
            options.ratio = option.back() - '0';
        else if (option.starts_with("--rounds=") && std::atoi(argv[i] + 9) > 0)
            options.rounds = std::atoi(argv[i] + 9);
        else if (option.starts_with("--starts=") && std::atoi(argv[i] + 9) > 0)
            options.startUps = std::atoi(argv[i] + 9);
        else if (option == "--first-pictures")
            options.firstPicturesOnly = true;
        else if (option.starts_with("--peer=") && option.size() > 7)
            options.peers.emplace_back(option.substr(7));
        else
            understood = false;
    }
    const bool onX11AtRatio1 = !options.onWayland && options.ratio == 1;
    const bool screenReaderWrong = screenReader && !onX11AtRatio1;
    const bool wineWrong = windowsZip && (!onX11AtRatio1 || screenReader);
    if (!understood || (options.byQt && (!options.onWayland || options.ratio == 1)) || screenReaderWrong || wineWrong) {
        std::fprintf(stderr, "usage: e2e_figures [--wayland [--by-qt]] [--ratio=2 | --ratio=3] [--rounds=N] "
                             "[--starts=N] [--first-pictures] [--peer=PROGRAM]... | --screen-reader | --wine[=ZIP]\n");
        return EXIT_FAILURE;
    }
    int result = EXIT_SUCCESS;
    std::filesystem::path workDir;
    try {
        workDir = MakeWorkDir("cyklobuch-figures");
        if (windowsZip)
            MeasureUnderWine(workDir, *windowsZip);
        else if (screenReader)
            MeasureUnderScreenReader(workDir);
        else if (options.onWayland && options.ratio == 1)
            MeasureOnWayland(workDir);
        else
            Measure(workDir, options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "e2e_figures: %s\n", error.what());
        result = EXIT_FAILURE;
    }
    std::error_code ignored;
    std::filesystem::remove_all(workDir, ignored);
    return result;
}
