/*
 * Starts weston either as a window of the private X server or as a client of sway, and holds its
 * process. Both constructors write the same configuration, start the process and return only once
 * clients can connect. The X11 one also waits for the desktop to be drawn, while the nested one
 * goes by the socket alone. Failures come out as CompositorUnavailable with the last line of
 * weston's log.
 */
#include "harness/Weston.h"

#include "harness/Sway.h"

#include <fstream>

namespace {

constexpr const char* WestonBinary = "/usr/bin/weston";
constexpr const char* SocketName = "wayland-cyklobuch";
// WaitForDesktop() compares the whole title, so this has to match what weston calls its window
// exactly.
constexpr const char* OutputCaption = "Weston Compositor - screen0";
constexpr auto StartTimeout = std::chrono::seconds(10);
constexpr const char* ConfigurationName = "weston.ini";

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

// With a 1280x1024 X screen and a scale of 2, weston is asked for 640x512 at scale 2, which fills
// the 1280x1024 again. The division drops a remainder.
Weston::Weston(XServer& server, const std::filesystem::path& workDir, int scale)
    : log_(workDir / "weston.log"), scale_(scale)
{
    if (!std::filesystem::exists(WestonBinary))
        throw CompositorUnavailable("weston is not installed (Debian: weston)");
    const auto runtime = workDir / "weston-runtime";
    const auto home = workDir / "weston-home";
    MakePrivateFolder(runtime);
    std::filesystem::create_directories(home);
    const auto config = workDir / ConfigurationName;
    std::ofstream(config) << Configuration;
    socket_ = runtime / SocketName;

    ChildOptions options;
    options.environment = {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                           "DISPLAY=" + server.DisplayName(), "PATH=/usr/bin:/bin"};
    options.stderrFile = log_;
    // The output's size counts its own pixels, each `scale` pixels of the X screen a side.
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{WestonBinary, "--backend=x11-backend.so", "--use-pixman", "--socket=" + std::string(SocketName),
                                 "--config=" + config.string(), "--width=" + std::to_string(server.Width() / scale),
                                 "--height=" + std::to_string(server.Height() / scale),
                                 "--scale=" + std::to_string(scale)},
        options);
    try {
        // Background has to equal the background-color in Configuration, or the desktop is never
        // recognised and the wait runs out.
        output_ = WaitForDesktop(server, *process_, OutputCaption, socket_,
                                 [](QRgb pixel) { return pixel == Background; }, StartTimeout, log_.string());
    } catch (const CompositorUnavailable& reason) {
        // Thrown again as the same type, so callers still see it as a compositor that is
        // unavailable.
        throw CompositorUnavailable(std::string("weston: ") + reason.what() + " (" + LastLogLine() + ")");
    }
}

// `sway` has to outlive this object: the home and the socket lie in folders that its destructor
// removes.
Weston::Weston(const Sway& sway, const std::filesystem::path& workDir) : log_(workDir / "weston.log")
{
    if (!std::filesystem::exists(WestonBinary))
        throw CompositorUnavailable("weston is not installed (Debian: weston)");
    // Its configuration is read as the player sway runs as.
    const auto home = sway.PlayersFolder("weston-home");
    std::ofstream(home / ConfigurationName) << Configuration;
    socket_ = sway.SocketFolder() / SocketName;
    ChildOptions options;
    options.stderrFile = log_;
    // The last argument has to name the folder the configuration was written to, as StartClient()
    // makes it the home. No display is given, so weston connects to sway itself.
    process_ = sway.StartClient({WestonBinary, "--backend=wayland-backend.so", "--use-pixman",
                                 "--socket=" + std::string(SocketName), "--config=" + (home / ConfigurationName).string(),
                                 "--width=" + std::to_string(OutputWidth), "--height=" + std::to_string(OutputHeight)},
                                options, "weston-home");
    PollUntil([&] { return std::filesystem::exists(socket_) || !process_->Running(); }, StartTimeout);
    // Both are checked, since the wait also ends when weston does or when time runs out, and a
    // socket file can be there without its process.
    if (!process_->Running() || !std::filesystem::exists(socket_))
        throw CompositorUnavailable("weston did not start in sway; see " + log_.string() + " (" + LastLogLine() + ")");
}

Weston::~Weston()
{
    process_.reset();
}

// Reads the log afresh and skips empty lines; a log that is missing or has no text gives "(no
// log)".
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
