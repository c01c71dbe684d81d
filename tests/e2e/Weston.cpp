/*
 * Runs a nested weston compositor as a child process that draws into a window on the test's own X
 * server. The constructor writes a configuration and a private runtime folder, starts the process
 * and then pumps the X server until the desktop can be seen in that window. If weston is absent,
 * ends early or shows nothing in time, it throws WestonUnavailable, quoting the log where there is
 * one.
 */
#include "Weston.h"

#include "XWindows.h"

#include <fstream>

namespace {

constexpr const char* WestonBinary = "/usr/bin/weston";
constexpr const char* SocketName = "wayland-cyklobuch";
constexpr const char* OutputCaption = "Weston Compositor - screen0";
constexpr auto StartTimeout = std::chrono::seconds(10);
// Far from where weston draws its pointer at first.
constexpr QRect DesktopCorner{XServer::ScreenWidth - 1, XServer::ScreenHeight - 1, 1, 1};

// No panel, no animations and no screen lock, so the picture holds still where the rules say it does.
constexpr const char* Configuration = R"([core]
idle-time=0

[shell]
panel-position=none
background-color=0xff303030
locking=false
animation=none
close-animation=none
startup-animation=none
focus-animation=none
)";

}  // namespace

Weston::Weston(XServer& server, const std::filesystem::path& workDir)
    : server_(server), log_(workDir / "weston.log")
{
    if (!std::filesystem::exists(WestonBinary))
        throw WestonUnavailable("weston is not installed (Debian: weston)");
    const auto runtime = workDir / "weston-runtime";
    const auto home = workDir / "weston-home";
    std::filesystem::create_directories(runtime);
    std::filesystem::create_directories(home);
    // XDG_RUNTIME_DIR is meant to be open to its owner alone; replace drops the group and other
    // bits the umask left.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
    const auto config = workDir / "weston.ini";
    // The temporary stream closes at the end of this statement, so the file is complete before
    // weston reads it.
    std::ofstream(config) << Configuration;
    // Weston creates the socket by its bare name under XDG_RUNTIME_DIR, so this path has to agree
    // with the environment and the --socket option below.
    socket_ = runtime / SocketName;

    ChildOptions options;
    options.environment = {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                           "DISPLAY=" + server_.DisplayName(), "PATH=/usr/bin:/bin"};
    options.stderrFile = log_;
    const std::string size = std::to_string(XServer::ScreenWidth) + "x" + std::to_string(XServer::ScreenHeight);
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{WestonBinary, "--backend=x11-backend.so", "--use-pixman", "--socket=" + std::string(SocketName),
                                 "--config=" + config.string(), "--width=" + std::to_string(XServer::ScreenWidth),
                                 "--height=" + std::to_string(XServer::ScreenHeight)},
        options);

    // Ready once its output window shows the desktop: the shell has drawn it, and clients may come.
    Display* display = server_.Connection();
    // Also true once the process has ended, which cuts the wait short; the checks after the wait
    // tell the two cases apart.
    const auto ready = [&] {
        if (!process_->Running())
            return true;
        if (output_ == 0) {
            for (Window window : TopLevelWindows(display)) {
                if (WindowName(display, window) == OutputCaption && Viewable(display, window))
                    output_ = window;
            }
        }
        // Grab needs a window, so the test for one comes first. The pixel is compared with
        // Background, so that constant and the background-color in Configuration must change
        // together.
        return output_ != 0 && std::filesystem::exists(socket_)
               && Grab(display, output_, DesktopCorner).pixel(0, 0) == Background;
    };
    const bool started = server_.PumpUntil(ready, std::chrono::duration_cast<std::chrono::milliseconds>(StartTimeout));
    if (!process_->Running())
        throw WestonUnavailable("weston ended at start-up: " + LastLogLine());
    if (!started)
        throw WestonUnavailable("weston did not show its desktop within "
                                + std::to_string(StartTimeout.count()) + " s: " + LastLogLine());
}

Weston::~Weston()
{
    process_.reset();
}

// Gives the last line that is not empty, or "(no log)" if the file is missing or holds no such
// line.
std::string Weston::LastLogLine() const
{
    std::ifstream file(log_);
    std::string line;
    std::string last = "(no log)";
    while (std::getline(file, line)) {
        if (!line.empty())
            last = line;
    }
    return last;
}
