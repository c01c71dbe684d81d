#include "bench/WineFigures.h"

#include "bench/Format.h"
#include "bench/SteeringLatency.h"
#include "harness/ChildProcess.h"
#include "harness/Game.h"
#include "harness/Keyboard.h"
#include "harness/ProcessFigures.h"
#include "harness/Wine.h"
#include "harness/XServer.h"
#include "harness/XSession.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef E2E_FIGURES_WINDOWS_ZIP
#error "E2E_FIGURES_WINDOWS_ZIP must name the zip of the build's CYKLOBUCH_WINDOWS_DIST, or be empty"
#endif
#ifndef E2E_FIGURES_WINE
#error "E2E_FIGURES_WINE must name the folder of the figures' own Wine prefix"
#endif
#ifndef E2E_CMAKE
#error "E2E_CMAKE must name cmake, which unpacks the zip"
#endif

using namespace std::chrono_literals;

namespace {

constexpr int WarmStarts = 5;
constexpr int ColdStarts = 3;
constexpr auto SettleSpan = 1500ms;  // past the first pace calibration, the sound device asleep
constexpr auto PlayingSpan = 10000ms;
constexpr auto PausedSpan = 5000ms;
constexpr auto ToolTimeout = 60s;
constexpr double Percent = 100.0;
constexpr double BytesPerMiB = 1024.0 * 1024.0;
constexpr double ShownShare = 0.005;  // % of one core; less is left out of the list by process
constexpr const char* WineProgram = "/usr/lib/wine/wine64";
constexpr const char* WineServerName = "wineserver64";
constexpr const char* HowToMakeIt = "make it with scripts/build-windows, which leaves it in dist/, and configure "
                                    "the build with -DCYKLOBUCH_WINDOWS_DIST=$PWD/dist as scripts/test does, "
                                    "or name a zip: --wine=ZIP";

// Where the CPU goes while one build runs, each as a share of one core. Under Wine the game's
// work is split between its own process and Wine's server, through which every Windows call
// that waits or talks to another process goes; the X server draws for either. Windows' own
// services run beside them, much the same with no game.
struct CpuShares {
    double game = 0.0;
    double wineServer = 0.0;
    std::map<std::string, double> services;  // by name, processes of one name added up
    double xServer = 0.0;
    double frames = 0.0;  // a second

    double Services() const
    {
        double total = 0.0;
        for (const auto& [name, share] : services)
            total += share;
        return total;
    }
    double Together() const { return game + wineServer + xServer; }
    double WithServices() const { return Together() + Services(); }
};

struct BuildFigures {
    std::vector<double> starts;      // ms to the first picture; under Wine with its session running
    std::vector<double> coldStarts;  // under Wine, each in a fresh session
    CpuShares playing;
    CpuShares paused;
    double resident = 0.0;          // MiB, the game's process
    double ownResident = 0.0;       // MiB, of that what no file backs
    double serverResident = 0.0;    // MiB, Wine's server
    double servicesResident = 0.0;  // MiB, Windows' services together
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double MiB(std::size_t bytes)
{
    return static_cast<double>(bytes) / BytesPerMiB;
}

// The CPU time of each thread of each process so far.
using ThreadTimes = std::map<pid_t, std::map<pid_t, std::chrono::duration<double>>>;

ThreadTimes CpuTimesNow(const std::map<pid_t, std::string>& processes)
{
    ThreadTimes times;
    for (const auto& [pid, name] : processes)
        times[pid] = CpuTimesByThreadId(pid);
    return times;
}

// The share of one core each process took over `span` from now on, the X server's events
// handled meanwhile. Threads are told apart by their ids, since Wine's processes start and end
// threads as they go: one that ended meanwhile no longer counts, one that started counts whole.
std::map<pid_t, double> SharesOver(XServer& server, const std::map<pid_t, std::string>& processes,
                                   std::chrono::milliseconds span)
{
    const ThreadTimes before = CpuTimesNow(processes);
    const auto wallBefore = std::chrono::steady_clock::now();
    server.Pump(span);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    std::map<pid_t, double> shares;
    for (const auto& [pid, threads] : CpuTimesNow(processes)) {
        std::chrono::duration<double> spent{0};
        for (const auto& [thread, onCpu] : threads) {
            const auto was = before.at(pid).find(thread);
            spent += onCpu - (was != before.at(pid).end() ? was->second : std::chrono::duration<double>{0});
        }
        shares[pid] = spent / wall * Percent;
    }
    return shares;
}

// The processes a build's CPU is counted over, by pid, with their names: the X server's, and
// under Wine every process of the prefix.
std::map<pid_t, std::string> Watched(const XServer& server, const WinePrefix* prefix)
{
    std::map<pid_t, std::string> watched = prefix != nullptr ? prefix->Processes() : std::map<pid_t, std::string>{};
    watched[server.Pid()] = "the X server";
    return watched;
}

CpuShares Sorted(const std::map<pid_t, double>& shares, const std::map<pid_t, std::string>& watched, pid_t game,
                 pid_t xServer)
{
    CpuShares sorted;
    for (const auto& [pid, share] : shares) {
        const std::string& name = watched.at(pid);
        if (pid == game)
            sorted.game = share;
        else if (pid == xServer)
            sorted.xServer = share;
        else if (name == WineServerName)
            sorted.wineServer += share;
        else
            sorted.services[name] += share;
    }
    return sorted;
}

CpuShares MeasureShares(XServer& server, const Game& game, const WinePrefix* prefix, std::chrono::milliseconds span)
{
    std::map<pid_t, std::string> watched = Watched(server, prefix);
    watched[game.Pid()] = "the game";
    const std::size_t framesBefore = game.Frames();
    const auto wallBefore = std::chrono::steady_clock::now();
    CpuShares shares = Sorted(SharesOver(server, watched, span), watched, game.Pid(), server.Pid());
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    shares.frames = static_cast<double>(game.Frames() - framesBefore) / wall.count();
    return shares;
}

void MeasureResident(const Game& game, const WinePrefix* prefix, BuildFigures& figures)
{
    figures.resident = MiB(ResidentBytes(game.Pid()));
    figures.ownResident = MiB(OwnResidentBytes(game.Pid()));
    if (prefix == nullptr)
        return;
    for (const auto& [pid, name] : prefix->Processes()) {
        try {
            if (name == WineServerName)
                figures.serverResident += MiB(ResidentBytes(pid));
            else if (pid != game.Pid())
                figures.servicesResident += MiB(ResidentBytes(pid));
        } catch (const std::runtime_error&) {
            // ended meanwhile
        }
    }
}

// Playing a new game in the lane where no dog is run over, so that no sound plays nor the
// picture bumps, and then paused.
void MeasureRunning(XServer& server, Keyboard& keys, const std::filesystem::path& workDir,
                    const GameEnvironment& environment, const WinePrefix* prefix, BuildFigures& figures)
{
    Game running(server, workDir, environment);
    running.WaitUntilPlaying();
    keys.Tap(XK_n, {XK_Control_L});
    server.Pump(SettleSpan);
    SteeringLatency(server, running, keys).MoveToLane();
    figures.playing = MeasureShares(server, running, prefix, PlayingSpan);
    MeasureResident(running, prefix, figures);
    keys.Tap(XK_Return);
    server.Pump(SettleSpan);
    figures.paused = MeasureShares(server, running, prefix, PausedSpan);
}

double FirstPicture(XServer& server, const std::filesystem::path& workDir, const GameEnvironment& environment)
{
    Game program(server, workDir, environment);
    program.WaitUntilPlaying();  // which the first picture comes before
    return std::chrono::duration<double, std::milli>(*program.FirstFrameAt() - program.StartedAt()).count();
}

// Runs a tool to its end and gives its output; the work folder it writes into goes at the end,
// so a failure says what the tool said.
std::string RunTool(const std::vector<std::string>& argv, const std::filesystem::path& output)
{
    if (!std::filesystem::exists(argv.front()))
        throw std::runtime_error(argv.front() + " is not installed (scripts/setup.sh installs it)");
    ChildOptions options;
    options.stdoutFile = output;
    options.stderrFile = output;
    ChildProcess tool(argv, options);
    const auto status = tool.WaitForExit(ToolTimeout);
    std::ostringstream said;
    said << std::ifstream(output).rdbuf();
    if (!status || !status->exited || status->code != 0)
        throw std::runtime_error(argv.front() + " failed: " + said.str());
    return said.str();
}

// The game of the zip, unpacked into `folder` as a player unpacks it.
std::filesystem::path Unpacked(const std::filesystem::path& zip, const std::filesystem::path& folder)
{
    if (zip.empty())
        throw std::runtime_error(std::string("this build names no Windows build to measure: ") + HowToMakeIt);
    if (!std::filesystem::is_regular_file(zip))
        throw std::runtime_error("no Windows build at " + zip.string() + ": " + HowToMakeIt);
    std::filesystem::create_directories(folder);
    RunTool({E2E_CMAKE, "-E", "chdir", folder.string(), E2E_CMAKE, "-E", "tar", "xf",
             std::filesystem::absolute(zip).string()},
            folder / "unpack.log");
    const auto program = folder / zip.stem() / "cyklobuch.exe";
    if (!std::filesystem::exists(program))
        throw std::runtime_error(zip.string() + " holds no " + (zip.stem() / "cyklobuch.exe").string());
    return program;
}

std::string WineVersion(const std::filesystem::path& workDir)
{
    const std::string said = RunTool({WineProgram, "--version"}, workDir / "wine-version.txt");
    return said.substr(0, said.find('\n'));
}

void Row(const std::string& figure, const std::string& onLinux, const std::string& underWine, const std::string& ratio)
{
    std::printf("  %-40s %-18s %-22s %s\n", figure.c_str(), onLinux.c_str(), underWine.c_str(), ratio.c_str());
}

std::string Share(double percent)
{
    return Format("%.2f %%", percent);
}

std::string Ratio(double underWine, double onLinux)
{
    return Format("%.2f", underWine / onLinux);
}

std::string Starts(const std::vector<double>& starts)
{
    std::string text;
    for (double start : starts) {
        if (!text.empty())
            text += ' ';
        text += Format("%.0f", start);
    }
    return text;
}

std::string ByProcess(const CpuShares& shares)
{
    std::string byName;
    for (const auto& [name, share] : shares.services) {
        if (share < ShownShare)
            continue;
        if (!byName.empty())
            byName += ", ";
        byName += name + " " + Format("%.2f", share);
    }
    return byName.empty() ? "none" : byName;
}

void PrintCpu(const char* state, const CpuShares& onLinux, const CpuShares& underWine)
{
    Row(Format("CPU %s, the game's process", state), Share(onLinux.game), Share(underWine.game),
        Ratio(underWine.game, onLinux.game));
    Row("  Wine's server", "-", Share(underWine.wineServer), "");
    Row("  the X server", Share(onLinux.xServer), Share(underWine.xServer), Ratio(underWine.xServer, onLinux.xServer));
    Row("  together", Share(onLinux.Together()), Share(underWine.Together()),
        Ratio(underWine.Together(), onLinux.Together()));
    Row("  Windows' services", "-", Share(underWine.Services()), "");
    std::printf("    by process: %s\n", ByProcess(underWine).c_str());
    Row("  all of these", Share(onLinux.WithServices()), Share(underWine.WithServices()),
        Ratio(underWine.WithServices(), onLinux.WithServices()));
    Row("  frames a second", Format("%.1f", onLinux.frames), Format("%.1f", underWine.frames), "");
}

void Print(const XServer& server, const std::string& wineVersion, const BuildFigures& onLinux,
           const BuildFigures& underWine, const CpuShares& sessionAlone)
{
    std::printf("Cyklobuch for Windows under %s beside the Linux build (Xvfb %dx%d, refresh %.0f Hz, openbox),\n"
                "the two started in turn in the same X server; CPU as a share of one core.\n"
                "Under Wine the game's work is split over processes: its own, Wine's server (%s), which every\n"
                "Windows call that waits or talks to another process goes through, and the X server: counted apart,\n"
                "then together. Windows' services (explorer.exe, services.exe, winedevice.exe...) run beside them,\n"
                "about as busy with no game: counted apart, then with the rest.\n\n",
                wineVersion.c_str(), server.Width(), server.Height(), server.RefreshRate(), WineServerName);
    Row("", "the Linux build", "under Wine", "Wine / Linux");
    const double linuxStart = Median(onLinux.starts);
    Row(Format("first picture, median of %d", WarmStarts), Format("%.0f ms", linuxStart),
        Format("%.0f ms", Median(underWine.starts)), Ratio(Median(underWine.starts), linuxStart));
    std::printf("    warm: Wine's session (its server and services) already running; in ms, in turn:\n"
                "    Linux %s; Wine %s\n",
                Starts(onLinux.starts).c_str(), Starts(underWine.starts).c_str());
    Row(Format("first picture, cold, median of %d", ColdStarts), "-", Format("%.0f ms", Median(underWine.coldStarts)),
        Ratio(Median(underWine.coldStarts), linuxStart));
    std::printf("    each in a fresh Wine session: its server just started, the game starts its services;\n"
                "    the prefix itself made before; in ms: %s\n",
                Starts(underWine.coldStarts).c_str());
    PrintCpu("playing", onLinux.playing, underWine.playing);
    PrintCpu("paused", onLinux.paused, underWine.paused);
    Row("CPU with no game, Wine's server", "-", Share(sessionAlone.wineServer), "");
    Row("  Windows' services", "-", Share(sessionAlone.Services()), "");
    std::printf("    by process: %s\n", ByProcess(sessionAlone).c_str());
    Row("  the X server", "-", Share(sessionAlone.xServer), "");
    Row("resident memory, the game's process", Format("%.1f MiB", onLinux.resident),
        Format("%.1f MiB", underWine.resident), Ratio(underWine.resident, onLinux.resident));
    Row("  of that, backed by no file", Format("%.1f MiB", onLinux.ownResident),
        Format("%.1f MiB", underWine.ownResident), Ratio(underWine.ownResident, onLinux.ownResident));
    Row("  Wine's server", "-", Format("%.1f MiB", underWine.serverResident), "");
    Row("  Windows' services, added up", "-", Format("%.1f MiB", underWine.servicesResident), "");
}

}  // namespace

void MeasureUnderWine(const std::filesystem::path& workDir, const std::filesystem::path& zip)
{
    const std::filesystem::path program = Unpacked(zip.empty() ? E2E_FIGURES_WINDOWS_ZIP : zip, workDir / "windows");
    const std::string wineVersion = WineVersion(workDir);
    const XSession desktop(workDir, DesktopKind{});
    XServer& server = desktop.Server();
    Keyboard keys(server.Connection());
    const std::filesystem::path prefixFolder = std::filesystem::path(E2E_FIGURES_WINE) / "prefix";
    BuildFigures onLinux;
    BuildFigures underWine;

    // A prefix object ends the Windows an earlier one left and starts Wine's server afresh: each
    // cold start meets a new session. The first object may have to make the prefix, which
    // leaves its services running, so it only makes it.
    std::optional<WinePrefix> prefix;
    prefix.emplace(prefixFolder, server.DisplayName());
    for (int run = 0; run < ColdStarts; ++run) {
        prefix.reset();
        prefix.emplace(prefixFolder, server.DisplayName());
        underWine.coldStarts.push_back(FirstPicture(server, workDir, WindowsGame(*prefix, program)));
    }
    // The last session runs on, so these starts are warm; in turn, so that both meet the same machine.
    for (int run = 0; run < WarmStarts; ++run) {
        onLinux.starts.push_back(FirstPicture(server, workDir, {}));
        underWine.starts.push_back(FirstPicture(server, workDir, WindowsGame(*prefix, program)));
    }
    // What Wine's session costs by itself, with no game running in it.
    const std::map<pid_t, std::string> session = Watched(server, &*prefix);
    const CpuShares sessionAlone = Sorted(SharesOver(server, session, PausedSpan), session, 0, server.Pid());
    MeasureRunning(server, keys, workDir, {}, nullptr, onLinux);
    MeasureRunning(server, keys, workDir, WindowsGame(*prefix, program), &*prefix, underWine);
    Print(server, wineVersion, onLinux, underWine, sessionAlone);
}
