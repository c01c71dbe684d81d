/*
 * Starts mutter nested in the X server, under its own session bus, and owns both as one child
 * process. The constructor checks for the two binaries, prepares the folders, launches the child
 * and finishes only once WaitForDesktop has returned the output window, using ShowsDesktop to
 * judge pixels.
 */
#include "Mutter.h"

namespace {

constexpr const char* MutterBinary = "/usr/bin/mutter";
constexpr const char* SessionBus = "/usr/bin/dbus-run-session";
constexpr const char* SocketName = "wayland-cyklobuch";
constexpr const char* OutputCaption = "mutter";
constexpr auto StartTimeout = std::chrono::seconds(15);

}  // namespace

Mutter::Mutter(XServer& server, const std::filesystem::path& workDir) : server_(server)
{
    if (!std::filesystem::exists(MutterBinary))
        throw CompositorUnavailable("mutter is not installed (Debian: mutter)");
    if (!std::filesystem::exists(SessionBus))
        throw CompositorUnavailable("dbus-run-session is not installed (Debian: dbus-daemon)");
    const auto runtime = workDir / "mutter-runtime";
    const auto home = workDir / "mutter-home";
    MakePrivateFolder(runtime);
    std::filesystem::create_directories(home);
    // Wayland sockets live in XDG_RUNTIME_DIR, so this path must agree with that variable and with
    // --wayland-display below.
    socket_ = runtime / SocketName;

    ChildOptions options;
    // Without a monitor of its own size the nested output is 800x600, whatever the X screen.
    const std::string mode = std::to_string(server_.Width()) + "x" + std::to_string(server_.Height());
    options.environment = {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(),
                           "DISPLAY=" + server_.DisplayName(), "PATH=/usr/bin:/bin",
                           "MUTTER_DEBUG_NUM_DUMMY_MONITORS=1", "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + mode};
    options.stderrFile = workDir / "mutter.log";
    // mutter wants a session bus; it gets a private one that ends with it.
    options.wholeGroup = true;
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{SessionBus, "--", MutterBinary, "--nested", "--wayland",
                                 "--wayland-display=" + std::string(SocketName)},
        options);

    try {
        // If this throws, ~Mutter does not run, but the finished member process_ is still
        // destroyed and takes its ChildProcess along.
        output_ = WaitForDesktop(server_, *process_, OutputCaption, socket_,
                                 [this](QRgb pixel) { return ShowsDesktop(pixel); }, StartTimeout,
                                 options.stderrFile.string());
    } catch (const CompositorUnavailable& reason) {
        throw CompositorUnavailable(std::string("mutter: ") + reason.what());
    }
}

Mutter::~Mutter()
{
    process_.reset();
}

bool Mutter::ShowsDesktop(QRgb pixel) const
{
    // Dark and clearly blue: (20, 30, 60) passes, as 60 exceeds both 30 and 20 + 24; black and any
    // grey fail, their blue being no greater than their green.
    return qRed(pixel) < 48 && qBlue(pixel) > qGreen(pixel) && qBlue(pixel) > qRed(pixel) + 24;
}
