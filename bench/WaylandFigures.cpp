#include "bench/WaylandFigures.h"

#include "bench/CallCounter.h"
#include "bench/Format.h"
#include "bench/QtWaylandFloor.h"
#include "bench/ShmDemo.h"
#include "harness/ChildProcess.h"
#include "harness/Game.h"
#include "harness/Keyboard.h"
#include "harness/Mutter.h"
#include "harness/ProcessFigures.h"
#include "harness/Sway.h"
#include "harness/Weston.h"
#include "harness/XServer.h"

#include <X11/keysym.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr auto SettleSpan = 1500ms;  // past the first pace calibration, the sound device asleep
constexpr auto ToTheClamp = 1500ms;  // steering left, far from where the dogs come down the road
constexpr auto PlayingSpan = 10000ms;
constexpr auto PausedSpan = 5000ms;
constexpr auto DemoSpan = 5000ms;
constexpr auto StateTimeout = 10000ms;
constexpr auto StateProbe = 500ms;
// The paused start scene sends a frame when it first shows and when its frame-rate text changes.
constexpr std::uint64_t FramesToCallItShown = 1;
// Qt's threads that read the window system's messages wake for each one. While playing the
// game hears from it every frame or two (X11: a read mark, Wayland: a buffer let go of);
// while paused, hardly ever.
constexpr double ReaderWakesPlaying = 20.0;  // a second, at least
constexpr double ReaderWakesPaused = 5.0;    // a second, fewer
constexpr double Percent = 100.0;
constexpr double BytesPerMiB = 1024.0 * 1024.0;

// One desktop a player runs the game on, with the game started on it and showing its
// start scene, driven and measured from outside. Everything ends with the object.
class PlayerSession {
public:
    virtual ~PlayerSession() = default;

    virtual pid_t Game() const = 0;
    // The compositor, or on X11 the X server.
    virtual pid_t Compositor() const = 0;
    virtual void Tap(KeySym key, std::initializer_list<KeySym> modifiers = {}) = 0;
    virtual void Hold(KeySym key, std::chrono::milliseconds span) = 0;
    // Lets time pass, on X11 while the server's events are read.
    virtual void Wait(std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }
    // The frames that reached the output so far.
    virtual std::uint64_t Frames() const = 0;
    // The name of Qt's threads that read the window system's messages.
    virtual const char* Reader() const = 0;
    virtual std::string TitleBar() const = 0;
    // Ends the game and measures weston's shared-memory demo alone; nothing where it is not.
    virtual std::optional<ShmDemoFigures> MeasureDemo() { return std::nullopt; }
    // Ends the game and measures Qt's floor for a frame alone; nothing off Wayland.
    virtual std::optional<QtFloorFigures> MeasureFloor() { return std::nullopt; }
};

class X11Session final : public PlayerSession {
public:
    explicit X11Session(const std::filesystem::path& workDir)
        : server_(workDir, WindowManager::Openbox), keys_(server_.Connection()),
          game_(server_, workDir, GameEnvironment{.audioDriver = "dummy"})
    {
        game_.WaitUntilPlaying();
    }

    pid_t Game() const override { return game_.Pid(); }
    pid_t Compositor() const override { return server_.Pid(); }
    void Tap(KeySym key, std::initializer_list<KeySym> modifiers) override { keys_.Tap(key, modifiers); }
    void Hold(KeySym key, std::chrono::milliseconds span) override
    {
        HeldKey held(keys_, key);
        server_.Pump(span);
    }
    void Wait(std::chrono::milliseconds span) override { server_.Pump(span); }
    std::uint64_t Frames() const override { return game_.Frames(); }
    const char* Reader() const override { return "QXcbEventQueue"; }
    std::string TitleBar() const override { return "openbox"; }

private:
    XServer server_;
    Keyboard keys_;
    ::Game game_;
};

// The library and function a compositor calls once for each frame it presents.
struct PresentCall {
    const char* library;
    const char* function;
};

// The game as a Wayland client, started by the subclass.
class WaylandSession : public PlayerSession {
public:
    pid_t Game() const override { return game_->Pid(); }
    std::uint64_t Frames() const override { return presents_->Count(); }
    const char* Reader() const override { return "WaylandEventThr"; }

    std::string TitleBar() const override { return LoadsQtTitleBars(Game()) ? "Qt" : compositor_; }

    std::optional<ShmDemoFigures> MeasureDemo() override
    {
        if (!WithDemo())
            return std::nullopt;
        game_.reset();
        return MeasureShmDemo([this](const std::vector<std::string>& argv) { return StartClient(argv, "demo-home"); },
                              Compositor(), *presents_, DemoSpan);
    }

    std::optional<QtFloorFigures> MeasureFloor() override
    {
        game_.reset();
        return MeasureQtFloor([this](const std::vector<std::string>& argv) { return StartClient(argv, "peer-home"); },
                              DemoSpan);
    }

protected:
    WaylandSession(std::string compositor, std::filesystem::path workDir)
        : compositor_(std::move(compositor)), workDir_(std::move(workDir))
    {
    }

    // Counts the compositor's frames, then starts the game and waits until its window shows.
    void StartGame(PresentCall presents)
    {
        presents_ = std::make_unique<CallCounter>(Compositor(), presents.library, presents.function);
        const std::uint64_t before = presents_->Count();
        game_ = StartClient({CYKLOBUCH_GAME}, "game-home");
        if (!PollUntil([&] { return presents_->Count() >= before + FramesToCallItShown || !game_->Running(); },
                       StateTimeout)
            || !game_->Running()) {
            std::ostringstream errors;
            errors << std::ifstream(workDir_ / "game-stderr.log").rdbuf();
            throw std::runtime_error("the game showed no frames under " + compositor_ + "; its stderr: " + errors.str());
        }
        std::this_thread::sleep_for(SettleSpan);  // the keyboard's focus on its way
    }

    // Whether weston's shared-memory demo is measured after the game.
    virtual bool WithDemo() const { return true; }

    virtual std::unique_ptr<ChildProcess> StartClient(const std::vector<std::string>& argv, const std::string& home) = 0;

    // What a client is given, as a player's session would give the game.
    ChildOptions ClientOptions() const
    {
        ChildOptions options;
        options.environment = {"LANG=C.UTF-8", "QT_QPA_PLATFORM=wayland", "SDL_AUDIODRIVER=dummy"};
        options.stderrFile = workDir_ / "game-stderr.log";
        return options;
    }

    const std::filesystem::path& WorkDir() const { return workDir_; }

private:
    std::string compositor_;
    std::filesystem::path workDir_;
    std::unique_ptr<CallCounter> presents_;
    std::unique_ptr<ChildProcess> game_;
};

// sway places a new window as a tile; floating, each keeps the size it asks for.
void FloatEveryWindow(const Sway& sway)
{
    if (!sway.Command("for_window [title=\".*\"] floating enable"))
        throw std::runtime_error("sway did not float its windows");
}

class SwaySession final : public WaylandSession {
public:
    explicit SwaySession(const std::filesystem::path& workDir) : WaylandSession("sway", workDir), sway_(workDir)
    {
        FloatEveryWindow(sway_);
        StartGame({"libwlroots.so", "wlr_output_send_present"});
    }

    pid_t Compositor() const override { return sway_.Pid(); }
    void Tap(KeySym key, std::initializer_list<KeySym> modifiers) override { sway_.Tap(key, modifiers); }
    void Hold(KeySym key, std::chrono::milliseconds span) override { sway_.Hold(key, span); }

private:
    std::unique_ptr<ChildProcess> StartClient(const std::vector<std::string>& argv, const std::string& home) override
    {
        return sway_.StartClient(argv, ClientOptions(), home);
    }

    Sway sway_;
};

class WestonInSwaySession final : public WaylandSession {
public:
    explicit WestonInSwaySession(const std::filesystem::path& workDir)
        : WaylandSession("weston", workDir), sway_(workDir)
    {
        FloatEveryWindow(sway_);
        weston_ = std::make_unique<Weston>(sway_, workDir);
        StartGame({"libweston-", "weston_output_finish_frame"});
    }

    pid_t Compositor() const override { return weston_->Pid(); }
    // sway gives them to its focused window, weston's output, and weston to its own.
    void Tap(KeySym key, std::initializer_list<KeySym> modifiers) override { sway_.Tap(key, modifiers); }
    void Hold(KeySym key, std::chrono::milliseconds span) override { sway_.Hold(key, span); }

private:
    std::unique_ptr<ChildProcess> StartClient(const std::vector<std::string>& argv, const std::string& home) override
    {
        return sway_.StartClient(argv, ClientOptions(), home, weston_->Socket().filename().string());
    }

    Sway sway_;
    std::unique_ptr<Weston> weston_;
};

class MutterSession final : public WaylandSession {
public:
    explicit MutterSession(const std::filesystem::path& workDir) : WaylandSession("mutter", workDir), mutter_(workDir)
    {
        StartGame({"libmutter-clutter-", "clutter_frame_clock_notify_presented"});
    }

    pid_t Compositor() const override { return mutter_.Pid(); }
    void Tap(KeySym key, std::initializer_list<KeySym> modifiers) override { mutter_.Tap(key, modifiers); }
    void Hold(KeySym key, std::chrono::milliseconds span) override { mutter_.Hold(key, span); }

private:
    // mutter draws with GL, in software here: no compositor to set a demo's frames beside.
    bool WithDemo() const override { return false; }

    std::unique_ptr<ChildProcess> StartClient(const std::vector<std::string>& argv, const std::string& home) override
    {
        const auto homeFolder = WorkDir() / home;
        std::filesystem::create_directories(homeFolder);
        ChildOptions options = ClientOptions();
        options.environment.insert(options.environment.end(),
                                   {"HOME=" + homeFolder.string(),
                                    "XDG_RUNTIME_DIR=" + mutter_.Socket().parent_path().string(),
                                    "WAYLAND_DISPLAY=" + mutter_.Socket().filename().string()});
        return std::make_unique<ChildProcess>(argv, options);
    }

    Mutter mutter_;
};

// What the kernel counts for the game and its compositor at one moment.
struct Sample {
    std::chrono::steady_clock::time_point at;
    std::map<std::string, std::chrono::duration<double>> cpu;
    std::map<std::string, long long> switches;
    std::chrono::duration<double> compositor{};
    std::uint64_t frames = 0;
};

Sample Take(const PlayerSession& session)
{
    return {std::chrono::steady_clock::now(), ThreadCpuTimes(session.Game()), ThreadSwitches(session.Game()),
            CpuTime(session.Compositor()), session.Frames()};
}

// Per second, or as a share of one core, between two samples; of the game's threads, its
// window thread (it has the program's name) and Qt's readers of the window system apart.
struct Figures {
    double game = 0.0;
    double gameWindow = 0.0;
    double gameReaders = 0.0;
    double wakeups = 0.0;
    double windowWakeups = 0.0;
    double readerWakeups = 0.0;
    double compositor = 0.0;
    double frames = 0.0;
};

Figures Between(const PlayerSession& session, const Sample& before, const Sample& after)
{
    std::string program;
    std::getline(std::ifstream("/proc/" + std::to_string(session.Game()) + "/comm"), program);
    const double seconds = std::chrono::duration<double>(after.at - before.at).count();
    Figures figures;
    for (const auto& [thread, onCpu] : after.cpu) {
        const auto earlier = before.cpu.find(thread);
        const double share = (onCpu - (earlier != before.cpu.end() ? earlier->second : 0s)).count() / seconds * Percent;
        figures.game += share;
        if (thread == program)
            figures.gameWindow += share;
        else if (thread == session.Reader())
            figures.gameReaders += share;
    }
    for (const auto& [thread, count] : after.switches) {
        const auto earlier = before.switches.find(thread);
        const double perSecond = static_cast<double>(count - (earlier != before.switches.end() ? earlier->second : 0)) / seconds;
        figures.wakeups += perSecond;
        if (thread == program)
            figures.windowWakeups += perSecond;
        else if (thread == session.Reader())
            figures.readerWakeups += perSecond;
    }
    figures.compositor = (after.compositor - before.compositor).count() / seconds * Percent;
    figures.frames = static_cast<double>(after.frames - before.frames) / seconds;
    return figures;
}

Figures MeasureOver(PlayerSession& session, std::chrono::milliseconds span)
{
    const Sample before = Take(session);
    session.Wait(span);
    return Between(session, before, Take(session));
}

// Until the game plays, or is paused, as its readers' wake-ups tell; false if not in time.
bool Reaches(PlayerSession& session, bool playing)
{
    const auto deadline = std::chrono::steady_clock::now() + StateTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const double reads = MeasureOver(session, StateProbe).readerWakeups;
        if (playing ? reads >= ReaderWakesPlaying : reads < ReaderWakesPaused)
            return true;
    }
    return false;
}

struct Column {
    std::string name;
    std::string unavailable;  // why there are no figures
    double residentMiB = 0.0;
    bool glDriver = false;
    std::string titleBar;
    Figures playing;
    Figures paused;
    std::optional<ShmDemoFigures> demo;
    std::optional<QtFloorFigures> floor;
    std::string floorUnavailable;  // why there is no floor where the game ran on Wayland
};

void Play(PlayerSession& session, Column& column)
{
    session.Tap(XK_n, {XK_Control_L});
    if (!Reaches(session, true))
        throw std::runtime_error("Ctrl+N did not start the game");
    session.Hold(XK_Left, ToTheClamp);
    session.Wait(SettleSpan);
    column.playing = MeasureOver(session, PlayingSpan);
    column.residentMiB = static_cast<double>(ResidentBytes(session.Game())) / BytesPerMiB;
    column.glDriver = LoadsGlDriver(session.Game());
    column.titleBar = session.TitleBar();
    session.Tap(XK_Return);
    if (!Reaches(session, false))
        throw std::runtime_error("Enter did not pause the game");
    session.Wait(SettleSpan);
    column.paused = MeasureOver(session, PausedSpan);
    column.demo = session.MeasureDemo();
    try {
        column.floor = session.MeasureFloor();
    } catch (const std::exception& error) {
        column.floorUnavailable = error.what();
    }
}

Column Measure(const std::string& name, const std::function<std::unique_ptr<PlayerSession>()>& open)
{
    Column column;
    column.name = name;
    try {
        const std::unique_ptr<PlayerSession> session = open();
        Play(*session, column);
    } catch (const std::exception& error) {
        column.unavailable = error.what();
    }
    return column;
}

void Row(const char* figure, const std::vector<Column>& columns, const std::function<std::string(const Column&)>& text)
{
    std::printf("  %-38s", figure);
    for (const Column& column : columns)
        std::printf(" %-16s", column.unavailable.empty() ? text(column).c_str() : "-");
    std::printf("\n");
}

void Print(const std::vector<Column>& columns)
{
    const Column& x11 = columns.front();
    const auto share = [](double percent) { return Format("%.2f", percent); };
    const auto rate = [](double perSecond) { return Format("%.1f", perSecond); };
    std::printf("Cyklobuch from outside, one desktop after another: the game's CPU in %% of one core, the\n"
                "compositor's (on X11 the X server's) beside it; ratios against the game on X11\n\n");
    std::printf("  %-38s", "");
    for (const Column& column : columns)
        std::printf(" %-16s", column.name.c_str());
    std::printf("\n");
    Row("resident memory, MiB", columns, [&](const Column& c) {
        return Format("%.1f", c.residentMiB) + (&c == &x11 ? "" : Format(" (%+.1f)", c.residentMiB - x11.residentMiB));
    });
    Row("GL driver mapped", columns, [](const Column& c) { return std::string(c.glDriver ? "yes" : "no"); });
    Row("title bar drawn by", columns, [](const Column& c) { return c.titleBar; });
    std::printf("playing\n");
    Row("frames to the output a second", columns, [&](const Column& c) { return rate(c.playing.frames); });
    Row("  weston-presentation-shm, alone", columns,
        [&](const Column& c) { return c.demo ? rate(c.demo->frameRate) : std::string("-"); });
    Row("the game", columns, [&](const Column& c) { return share(c.playing.game); });
    Row("  against X11", columns, [&](const Column& c) { return Format("%.2f", c.playing.game / x11.playing.game); });
    Row("  its window thread", columns, [&](const Column& c) { return share(c.playing.gameWindow); });
    Row("  Qt's readers of the window system", columns, [&](const Column& c) { return share(c.playing.gameReaders); });
    Row("wake-ups a second, the game", columns, [&](const Column& c) { return rate(c.playing.wakeups); });
    Row("  its window thread", columns, [&](const Column& c) { return rate(c.playing.windowWakeups); });
    Row("  Qt's readers of the window system", columns, [&](const Column& c) { return rate(c.playing.readerWakeups); });
    const auto floor = [&](const std::function<double(const QtFloorFigures&)>& figure) {
        return [&, figure](const Column& c) { return c.floor ? share(figure(*c.floor)) : std::string("-"); };
    };
    Row("a Qt window alone, waking each tick", columns, floor([](const auto& f) { return f.waking.cpu; }));
    Row("  its wake-ups a second", columns,
        [&](const Column& c) { return c.floor ? rate(c.floor->waking.wakeups) : std::string("-"); });
    Row("the same, hearing the compositor once", columns, floor([](const auto& f) { return f.hearing.cpu; }));
    Row("  its window thread", columns, floor([](const auto& f) { return f.hearing.window; }));
    Row("  Qt's readers of the window system", columns, floor([](const auto& f) { return f.hearing.readers; }));
    Row("  its wake-ups a second", columns,
        [&](const Column& c) { return c.floor ? rate(c.floor->hearing.wakeups) : std::string("-"); });
    Row("the compositor", columns, [&](const Column& c) { return share(c.playing.compositor); });
    Row("  for weston-presentation-shm, alone", columns,
        [&](const Column& c) { return c.demo ? share(c.demo->compositorCpu) : std::string("-"); });
    std::printf("paused\n");
    Row("the game", columns, [&](const Column& c) { return share(c.paused.game); });
    Row("wake-ups a second, the game", columns, [&](const Column& c) { return rate(c.paused.wakeups); });
    Row("  Qt's readers of the window system", columns, [&](const Column& c) { return rate(c.paused.readerWakeups); });
    Row("the compositor", columns, [&](const Column& c) { return share(c.paused.compositor); });
    Row("frames to the output a second", columns, [&](const Column& c) { return rate(c.paused.frames); });
    for (const Column& column : columns) {
        if (!column.unavailable.empty())
            std::printf("%s: no figures: %s\n", column.name.c_str(), column.unavailable.c_str());
        else if (!column.floorUnavailable.empty())
            std::printf("%s: no Qt window alone: %s\n", column.name.c_str(), column.floorUnavailable.c_str());
    }
}

}  // namespace

void MeasureOnWayland(const std::filesystem::path& workDir)
{
    // Each in a folder of its own, so that no desktop meets what another left.
    const auto folder = [&](const char* name) {
        const auto path = workDir / name;
        std::filesystem::create_directories(path);
        return path;
    };
    std::vector<Column> columns;
    columns.push_back(Measure("X11 (openbox)", [&] { return std::make_unique<X11Session>(folder("x11")); }));
    columns.push_back(Measure("sway", [&] { return std::make_unique<SwaySession>(folder("sway")); }));
    columns.push_back(Measure("weston in sway", [&] { return std::make_unique<WestonInSwaySession>(folder("weston")); }));
    columns.push_back(Measure("mutter", [&] { return std::make_unique<MutterSession>(folder("mutter")); }));
    if (!columns.front().unavailable.empty())
        throw std::runtime_error("no figures on X11 to set the others against: " + columns.front().unavailable);
    Print(columns);
}
