/*
 * Runs mutter under a private session bus, either nested in a window of the X server or headless
 * with a virtual monitor. Both constructors go through Start, which finds mutter's process and
 * waits for its Wayland socket. The nested one then waits for the desktop to appear in the output
 * window. The headless one starts a Python helper on mutter's bus and opens a named pipe to it,
 * and Tap and Hold write their key events into that pipe. A failed start is thrown as
 * CompositorUnavailable.
 */
#include "harness/Mutter.h"

#include "harness/ProcessFigures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <thread>

#ifndef E2E_REMOTE_KEYBOARD
#error "E2E_REMOTE_KEYBOARD must name the keyboard for headless mutter"
#endif

namespace {

constexpr const char* MutterBinary = "/usr/bin/mutter";
constexpr const char* SessionBus = "/usr/bin/dbus-run-session";
constexpr const char* Python = "/usr/bin/python3";
constexpr const char* SocketName = "wayland-cyklobuch";
constexpr const char* OutputCaption = "mutter";
constexpr auto StartTimeout = std::chrono::seconds(15);

}  // namespace

Mutter::Mutter(XServer& server, const std::filesystem::path& workDir)
{
    ChildOptions options;
    // Without a monitor of its own size the nested output is 800x600, whatever the X screen.
    const std::string mode = std::to_string(server.Width()) + "x" + std::to_string(server.Height());
    options.environment = {"DISPLAY=" + server.DisplayName(), "MUTTER_DEBUG_NUM_DUMMY_MONITORS=1",
                           "MUTTER_DEBUG_DUMMY_MODE_SPECS=" + mode};
    Start({"--nested"}, options, workDir);
    try {
        output_ = WaitForDesktop(server, *process_, OutputCaption, socket_,
                                 [this](QRgb pixel) { return ShowsDesktop(pixel); }, StartTimeout,
                                 (workDir / "mutter.log").string());
    } catch (const CompositorUnavailable& reason) {
        // Thrown again as the same type, so a caller that catches CompositorUnavailable still
        // does.
        throw CompositorUnavailable(std::string("mutter: ") + reason.what());
    }
}

Mutter::Mutter(const std::filesystem::path& workDir)
{
    Start({"--headless", "--no-x11",
           "--virtual-monitor=" + std::to_string(HeadlessWidth) + "x" + std::to_string(HeadlessHeight)},
          {}, workDir);
    if (!std::filesystem::exists(Python))
        throw CompositorUnavailable("python3 is not installed (Debian: python3-gi)");
    // The keyboard is a client of mutter's session bus, which only mutter was told of.
    const std::string bus = StartedWith(pid_, "DBUS_SESSION_BUS_ADDRESS");
    const auto pipe = workDir / "mutter-keys";
    // mkfifo fails when the path already exists, so a work folder that still holds the pipe cannot
    // be used again.
    if (bus.empty() || mkfifo(pipe.c_str(), 0600) != 0)
        throw CompositorUnavailable("mutter: no session bus or no pipe for its keyboard");
    ChildOptions keyboard;
    keyboard.environment = {"DBUS_SESSION_BUS_ADDRESS=" + bus, "PATH=/usr/bin:/bin"};
    keyboard.stderrFile = workDir / "mutter-keyboard.log";
    keyboard_ = std::make_unique<ChildProcess>(std::vector<std::string>{Python, E2E_REMOTE_KEYBOARD, pipe.string()},
                                               keyboard);
    // The pipe opens for writing once the keyboard reads it, which it does once its session runs.
    PollUntil(
        [&] {
            // Without a reader a non-blocking open for writing fails at once, so the poll can go
            // on and notice a keyboard that has ended; a blocking open would hang here.
            // Close-on-exec keeps programs started later from holding the write end, which would
            // hide the end of the pipe from the keyboard.
            keys_ = open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return keys_ >= 0 || !keyboard_->Running();
        },
        StartTimeout);
    if (keys_ < 0)
        throw CompositorUnavailable("mutter: its remote desktop keyboard did not start; see "
                                    + keyboard.stderrFile.string());
}

void Mutter::Start(std::vector<std::string> arguments, ChildOptions options, const std::filesystem::path& workDir)
{
    if (!std::filesystem::exists(MutterBinary))
        throw CompositorUnavailable("mutter is not installed (Debian: mutter)");
    if (!std::filesystem::exists(SessionBus))
        throw CompositorUnavailable("dbus-run-session is not installed (Debian: dbus-daemon)");
    const auto runtime = workDir / "mutter-runtime";
    const auto home = workDir / "mutter-home";
    MakePrivateFolder(runtime);
    std::filesystem::create_directories(home);
    socket_ = runtime / SocketName;
    options.environment.insert(options.environment.end(),
                               {"HOME=" + home.string(), "XDG_RUNTIME_DIR=" + runtime.string(), "PATH=/usr/bin:/bin"});
    options.stderrFile = workDir / "mutter.log";
    // mutter wants a session bus; it gets a private one that ends with it.
    options.wholeGroup = true;
    // For the nested run this gives: dbus-run-session -- mutter --wayland --nested
    // --wayland-display=wayland-cyklobuch.
    arguments.insert(arguments.begin(), {SessionBus, "--", MutterBinary, "--wayland"});
    arguments.push_back("--wayland-display=" + std::string(SocketName));
    process_ = std::make_unique<ChildProcess>(arguments, options);
    PollUntil(
        [&] {
            // process_ is dbus-run-session, so mutter itself has to be found by name among its
            // children.
            for (const auto& [child, name] : Children(process_->Pid())) {
                if (name == "mutter")
                    pid_ = child;
            }
            // An early exit ends the wait too, so the check below decides whether the start
            // succeeded.
            return (pid_ > 0 && std::filesystem::exists(socket_)) || !process_->Running();
        },
        StartTimeout);
    if (pid_ <= 0 || !std::filesystem::exists(socket_))
        throw CompositorUnavailable("mutter did not start; see " + options.stderrFile.string());
}

Mutter::~Mutter()
{
    // Closed before the keyboard is reset, and the keyboard goes before the compositor whose bus
    // it uses.
    if (keys_ >= 0)
        close(keys_);  // the keyboard reads to the end and ends
    keyboard_.reset();
    process_.reset();
}

bool Mutter::ShowsDesktop(QRgb pixel) const
{
    // Dark and clearly blue: (20, 30, 60) passes, as 60 is above 30 and above 20 + 24, while the
    // grey (40, 40, 40) fails.
    return qRed(pixel) < 48 && qBlue(pixel) > qGreen(pixel) && qBlue(pixel) > qRed(pixel) + 24;
}

void Mutter::Send(KeySym key, bool down) const
{
    if (keys_ < 0)
        throw std::logic_error("keys go to mutter only when it runs headless");
    // One line an event, keysym in decimal and then the state: XK_a pressed is "97 1", released
    // "97 0".
    const std::string line = std::to_string(key) + (down ? " 1\n" : " 0\n");
    // The pipe was opened non-blocking, so a full one fails here instead of making the caller
    // wait.
    if (write(keys_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        throw std::runtime_error("mutter's keyboard took no key; see mutter-keyboard.log");
}

void Mutter::Tap(KeySym key, std::initializer_list<KeySym> modifiers) const
{
    for (KeySym modifier : modifiers)
        Send(modifier, true);
    Send(key, true);
    // Returns once the events are in the pipe, which may be before mutter has handled them.
    Send(key, false);
    for (auto modifier = std::rbegin(modifiers); modifier != std::rend(modifiers); ++modifier)
        Send(*modifier, false);
}

void Mutter::Hold(KeySym key, std::chrono::milliseconds span) const
{
    Send(key, true);
    // Blocks the calling thread for the whole span.
    std::this_thread::sleep_for(span);
    Send(key, false);
}
