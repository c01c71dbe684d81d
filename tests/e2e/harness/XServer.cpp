/*
 * Runs Xvfb and, if asked, a window manager as child processes, and holds the test's own Xlib
 * connection to that server. The constructor works in a fixed order: the error handler, the server
 * and the connection, the extensions, and last the window manager, whose arrival is seen through
 * that connection. Afterwards events reach the registered listeners through Dispatch, which Pump,
 * CatchUp and PumpUntil call, so listeners go on hearing events while a caller waits. The
 * destructor takes things down in the opposite order.
 */
#include "harness/XServer.h"

#include "harness/XWindows.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// Bounds, not waits: on two cores busy with other scenarios a process just started may wait long
// for its first turn on a core.
constexpr auto ServerStartTimeout = std::chrono::seconds(60);
constexpr auto WindowManagerTimeout = std::chrono::seconds(30);
// PumpUntil looks at its condition again after each such step, since a condition such as a process
// having ended sends no X event.
constexpr auto PollStep = std::chrono::milliseconds(5);
constexpr int ScreenDepth = 24;

// The X server must never end a test process because of one failed request
// (a window that vanished between two calls, for instance).
int IgnoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Collects one line byte by byte and returns it without its newline: the bytes 7 and newline give
// "7". The time left is worked out anew before each poll, so bytes that trickle in cannot stretch
// the total wait beyond the timeout.
std::string ReadLine(int fd, std::chrono::milliseconds timeout)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (line.empty() || line.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            throw std::runtime_error("Xvfb did not report its display in time");
        pollfd request{fd, POLLIN, 0};
        if (poll(&request, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char c = 0;
        const ssize_t got = read(fd, &c, 1);
        // End of file comes once no process holds the pipe's write end, which is why StartXvfb
        // closes its own copy before reading.
        if (got <= 0)
            throw std::runtime_error("Xvfb ended before it reported its display");
        line.push_back(c);
    }
    line.pop_back();
    return line;
}

std::vector<std::string> BaseEnvironment(const std::filesystem::path& home, const std::string& display)
{
    return {"HOME=" + home.string(), "DISPLAY=" + display, "PATH=/usr/bin:/bin"};
}

}  // namespace

XServer::XServer(const std::filesystem::path& workDir, WindowManager manager, int density) : density_(density)
{
    // Xlib's default handler exits the process on a failed request. The handler is process-wide,
    // so it holds for other connections too.
    XSetErrorHandler(IgnoreXError);
    StartXvfb(workDir);
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display_, &eventBase, &errorBase, &major, &minor))
        throw std::runtime_error("the X server has no XTest extension");
    // The event base is kept because the server assigns extension event numbers at run time: a
    // listener recognises a damage event by its offset from this base.
    if (!XDamageQueryExtension(display_, &damageEventBase_, &errorBase))
        throw std::runtime_error("the X server has no Damage extension");
    // Our own key events must not be held back while another client grabs the server.
    XTestGrabControl(display_, True);
    if (manager != NoWindowManager)
        StartWindowManager(workDir, manager);
}

XServer::~XServer()
{
    // The window manager is a client of the server, and closing our connection still talks to it,
    // so Xvfb goes last; losing the server first would make Xlib's fatal I/O handler end the test
    // process.
    windowManager_.reset();
    if (display_ != nullptr)
        XCloseDisplay(display_);
    xvfb_.reset();
}

void XServer::StartXvfb(const std::filesystem::path& workDir)
{
    const std::string geometry = std::to_string(Width()) + "x" + std::to_string(Height()) + "x" + std::to_string(ScreenDepth);
    std::array<int, 2> pipeFds{};
    if (pipe2(pipeFds.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe for Xvfb");
    ChildOptions options;
    options.environment = {"PATH=/usr/bin:/bin"};
    options.stderrFile = workDir / "xvfb.log";
    options.passFd = pipeFds[1];
    try {
        // With -displayfd the server picks a free display number itself and writes it to the pipe
        // once it is ready, so parallel scenarios need not agree on numbers. With -noreset it
        // keeps its state when its last client disconnects.
        xvfb_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
                                     geometry, "-nolisten", "tcp", "-noreset"},
            options);
    } catch (...) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        throw;
    }
    close(pipeFds[1]);
    std::string number;
    try {
        number = ReadLine(pipeFds[0], ServerStartTimeout);
    } catch (...) {
        close(pipeFds[0]);
        throw;
    }
    close(pipeFds[0]);
    displayName_ = ":" + number;
    display_ = XOpenDisplay(displayName_.c_str());
    if (display_ == nullptr)
        throw std::runtime_error("cannot connect to Xvfb on " + displayName_);
    XSelectInput(display_, Root(), SubstructureNotifyMask);
}

void XServer::StartWindowManager(const std::filesystem::path& workDir, WindowManager manager)
{
    struct Launch {
        const char* name;
        const char* binary;
        std::vector<std::string> argv;
        std::vector<std::string> environment = {};
    };
    // KWin and mutter look for a session bus at start-up, and xfwm4 for its settings daemon
    // on one: each gets a private bus that ends with it.
    const Launch launch = [&]() -> Launch {
        switch (manager) {
        case WindowManager::KWin:
            // Without compositing: its OpenGL compositor paints nothing an X client can read back on
            // Xvfb, and where windows, dialogs and menus go does not depend on it.
            return {"kwin_x11", "/usr/bin/kwin_x11", {"/usr/bin/dbus-run-session", "--", "/usr/bin/kwin_x11", "--replace"},
                    {"KWIN_COMPOSE=N"}};
        case WindowManager::Mutter:
            return {"mutter", "/usr/bin/mutter", {"/usr/bin/dbus-run-session", "--", "/usr/bin/mutter", "--x11", "--replace"}};
        case WindowManager::Xfwm4:
            return {"xfwm4", "/usr/bin/xfwm4",
                    {"/usr/bin/dbus-run-session", "--", "/usr/bin/xfwm4", "--replace", "--compositor=off"}};
        default:
            return {"openbox", "/usr/bin/openbox", {"/usr/bin/openbox", "--sm-disable"}};
        }
    }();
    // Checked before starting, so that a missing program gives the exception that skips a
    // scenario. Openbox is started directly, so the second check does not concern it.
    if (!std::filesystem::exists(launch.binary))
        throw WindowManagerUnavailable(std::string(launch.name) + " is not installed");
    if (launch.argv.front() != launch.binary && !std::filesystem::exists(launch.argv.front()))
        throw WindowManagerUnavailable("dbus-run-session is not installed (Debian: dbus-daemon)");
    // A home of its own, so the window manager runs with its stock configuration.
    const auto home = workDir / (std::string(launch.name) + "-home");
    const auto runtime = workDir / (std::string(launch.name) + "-runtime");
    std::filesystem::create_directories(home);
    MakePrivateFolder(runtime);
    ChildOptions options;
    options.environment = BaseEnvironment(home, displayName_);
    options.environment.push_back("XDG_RUNTIME_DIR=" + runtime.string());
    options.environment.insert(options.environment.end(), launch.environment.begin(), launch.environment.end());
    options.stderrFile = workDir / (std::string(launch.name) + ".log");
    options.wholeGroup = true;
    windowManager_ = std::make_unique<ChildProcess>(launch.argv, options);
    const Atom selection = XInternAtom(display_, "WM_S0", False);
    // Whoever manages screen 0 owns the WM_S0 selection. The wait also stops when the process
    // ends, so true alone does not mean success: Running is asked first below, then the result.
    const bool managed = PumpUntil(
        [&] { return XGetSelectionOwner(display_, selection) != None || !windowManager_->Running(); },
        std::chrono::duration_cast<std::chrono::milliseconds>(WindowManagerTimeout));
    if (!windowManager_->Running())
        throw WindowManagerUnavailable(std::string(launch.name) + " ended at start-up; see " + options.stderrFile.string());
    if (!managed)
        throw std::runtime_error(std::string(launch.name) + " did not take over the screen in time");
}

Window XServer::Root() const
{
    return DefaultRootWindow(display_);
}

// Measures until the frame is near enough and returns the last offset either way, so the caller
// must judge it. An 800x600 frame with its corner at (112, 84) on a 1024x768 screen has its QRect
// centre at (511, 383), an offset of (-1, -1), which is within the tolerance.
QPoint XServer::FrameOffCentre(Window window, std::chrono::milliseconds timeout)
{
    const QPoint screenCentre(Width() / 2, Height() / 2);
    QPoint offset;
    PumpUntil(
        [&] {
            offset = FrameRect(display_, window).center() - screenCentre;
            return std::abs(offset.x()) <= CentringTolerance && std::abs(offset.y()) <= CentringTolerance;
        },
        timeout);
    return offset;
}

std::vector<Window> XServer::ClientWindows() const
{
    if (windowManager_)
        return ManagedWindows(display_);
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display_, Root(), &root, &parent, &children, &count) == 0)
        return windows;
    windows.assign(children, children + count);
    XFree(children);
    return windows;
}

double XServer::RefreshRate() const
{
    // Xvfb's one mode carries no timings; X clients, Qt among them, then take the common 60 Hz.
    constexpr double UntimedModeRate = 60.0;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, Root());
    if (resources == nullptr)
        return UntimedModeRate;
    double rate = UntimedModeRate;
    if (resources->ncrtc > 0) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, resources, resources->crtcs[0]);
        for (int i = 0; crtc != nullptr && i < resources->nmode; ++i) {
            const XRRModeInfo& mode = resources->modes[i];
            // Pixels per second over pixels per whole frame, blanking included: 65000000 / (1344 *
            // 806) gives about 60.0. A zero in any of the three leaves the default rate.
            if (mode.id == crtc->mode && mode.dotClock != 0 && mode.hTotal != 0 && mode.vTotal != 0)
                rate = static_cast<double>(mode.dotClock) / (static_cast<double>(mode.hTotal) * mode.vTotal);
        }
        if (crtc != nullptr)
            XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(resources);
    return rate;
}

int XServer::Listen(Listener listener)
{
    // Ids count up and are not reused, so a late Unlisten cannot remove a newer listener.
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void XServer::Unlisten(int id)
{
    listeners_.erase(id);
}

void XServer::Dispatch()
{
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        // Extension events of the generic kind (XInput 2) carry their data apart.
        const bool withData = XGetEventData(display_, &event.xcookie) != 0;
        for (auto& [id, listener] : listeners_)
            listener(event);
        if (withData)
            XFreeEventData(display_, &event.xcookie);
    }
}

void XServer::Pump(std::chrono::milliseconds duration)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    XFlush(display_);
    for (;;) {
        // Comes before the poll because Xlib may already hold events in its own queue, which the
        // socket no longer shows as readable. A duration of zero thus still handles what is there.
        Dispatch();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return;
        pollfd request{ConnectionNumber(display_), POLLIN, 0};
        poll(&request, 1, static_cast<int>(left.count()));
    }
}

void XServer::CatchUp()
{
    // The round trip makes the server finish our earlier requests, so their events are queued when
    // it returns; False keeps them there for Dispatch.
    XSync(display_, False);
    Dispatch();
}

bool XServer::PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        XFlush(display_);
        Dispatch();
        // Asked before the deadline is checked, so a zero timeout still tests once and a condition
        // met during the last step counts.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        Pump(std::chrono::duration_cast<std::chrono::milliseconds>(PollStep));
    }
}
