/*
 * Runs a headless sway for the tests and gives them what a player would do there: start programs,
 * type, click and look at the screen. The constructor starts sway, waits until it answers swaymsg,
 * and only then starts a lasting virtual keyboard and pointer as clients of it. Session() supplies
 * the environment that ties each child to this sway, and AsPlayer() wraps each command so that
 * under root it runs as another user. Commands, screenshots and keys each go through RunTool(), a
 * short-lived process; clicks go down a pipe to the lasting pointer process instead.
 */
#include "harness/Sway.h"

#include "harness/WaylandCompositor.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <fstream>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sstream>
#include <unistd.h>

namespace {

constexpr const char* SwayBinary = "/usr/bin/sway";
constexpr const char* Tools[] = {"/usr/bin/swaymsg", "/usr/bin/grim", "/usr/bin/wtype"};
// Not passed to sway: the constructor waits for a socket of this name in the runtime folder, so it
// has to be the one sway picks by itself.
constexpr const char* DisplayName = "wayland-1";
constexpr auto StartTimeout = std::chrono::seconds(15);
constexpr auto ToolTimeout = std::chrono::seconds(10);
// A new virtual keyboard's keymap takes a moment to reach the focused client.
constexpr const char* KeymapSettles = "200";
constexpr const char* KeyHeld = "100";

// The resolution has to stay equal to OutputWidth x OutputHeight, which the pointer process gets
// as the range of its coordinates.
constexpr const char* Configuration = R"(output HEADLESS-1 resolution 1280x1024
default_border normal
focus_follows_mouse no
)";

// A file that is missing or empty gives an empty string, not an error.
std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Left Control and left Alt have names of their own; every other keysym, XK_Shift_L among them, is
// typed as shift, so a further modifier needs its own case.
const char* ModifierName(KeySym modifier)
{
    switch (modifier) {
    case XK_Control_L:
        return "ctrl";
    case XK_Alt_L:
        return "alt";
    default:
        return "shift";
    }
}

}  // namespace

Sway::Sway(const std::filesystem::path& workDir) : workDir_(workDir), log_(workDir / "sway.log")
{
    if (!std::filesystem::exists(SwayBinary))
        throw CompositorUnavailable("sway is not installed (Debian: sway)");
    for (const char* tool : Tools) {
        if (!std::filesystem::exists(tool))
            throw CompositorUnavailable(std::string(tool) + " is not installed (Debian: sway, grim, wtype)");
    }
    if (geteuid() == 0 && (getpwnam("nobody") == nullptr || !std::filesystem::exists("/usr/bin/setpriv")))
        throw CompositorUnavailable("sway refuses root, and there is no user \"nobody\" or no setpriv to run it as");
    private_ = MakeWorkDir("cyklobuch-sway");
    runtime_ = private_ / "runtime";
    MakePrivateFolder(runtime_);
    const auto config = private_ / "sway.config";
    std::ofstream(config) << Configuration;
    // chown changes just the entry it is given, not what lies inside, so the configuration file is
    // handed over as well as the folders.
    for (const auto& folder : {private_, runtime_, config})
        GiveToPlayer(folder);

    ChildOptions options;
    options.environment = Session();
    options.environment.insert(options.environment.end(),
                               {"HOME=" + PlayersFolder("sway-home").string(), "WLR_BACKENDS=headless",
                                "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"});
    // Session() names the display that this sway is about to make. sway itself must not get that
    // name, as it is the server here and not a client.
    std::erase_if(options.environment, [](const std::string& s) { return s.rfind("WAYLAND_DISPLAY=", 0) == 0; });
    options.stderrFile = log_;
    process_ = std::make_unique<ChildProcess>(AsPlayer({SwayBinary, "--config", config.string()}), options);

    PollUntil(
        [&] {
            // An ended sway stops the wait at once; the check after the wait then tells this from
            // success.
            if (!process_->Running())
                return true;
            for (const auto& entry : std::filesystem::directory_iterator(runtime_)) {
                // The rest of the socket's name varies with the user and the process, so it is
                // found by its start. It has to be stored before swaymsg runs below, because
                // Session() takes SWAYSOCK from it.
                if (entry.path().filename().string().rfind("sway-ipc.", 0) == 0)
                    ipcSocket_ = entry.path();
            }
            return !ipcSocket_.empty() && std::filesystem::exists(runtime_ / DisplayName)
                   && RunTool({"/usr/bin/swaymsg", "-t", "get_outputs"});
        },
        StartTimeout);
    if (!process_->Running())
        throw CompositorUnavailable("sway ended at start-up; see " + log_.string());
    if (ipcSocket_.empty())
        throw CompositorUnavailable("sway did not answer within " + std::to_string(StartTimeout.count())
                                    + " s; see " + log_.string());
    // wtype's keyboard lasts as long as its process, so after the tap it sleeps for 86400000 ms,
    // which is 24 hours, unless the destructor ends it sooner.
    ChildOptions keyboard;
    keyboard.environment = Session();
    // Its keymap holds one key, which it taps at once, with no window there yet to get it:
    // weston 10, nested in sway, cannot take an empty keymap and ends.
    keyboard_ = std::make_unique<ChildProcess>(AsPlayer({"/usr/bin/wtype", "-P", "Shift_L", "-p", "Shift_L", "-s", "86400000"}),
                                               keyboard);
    clicks_ = private_ / "clicks";
    if (mkfifo(clicks_.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make the pipe for the pointer's clicks");
    // Mode 0600 lets only the owner open the pipe, so under root it must belong to the player
    // before the pointer process, which runs as that user, opens it.
    GiveToPlayer(clicks_);
    ChildOptions pointer;
    pointer.environment = Session();
    pointer.stderrFile = workDir / "virtual-pointer.log";
    pointer_ = std::make_unique<ChildProcess>(
        AsPlayer({E2E_VIRTUAL_POINTER, clicks_.string(), std::to_string(OutputWidth), std::to_string(OutputHeight)}),
        pointer);
}

Sway::~Sway()
{
    // The clients go before the compositor they are connected to, and the folder with their
    // sockets and pipe goes last. The error code keeps a failed removal from throwing out of the
    // destructor.
    pointer_.reset();
    keyboard_.reset();
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(private_, ignored);
}

// Under root, {"/usr/bin/grim", "-t"} becomes setpriv with its own options, then "--", then the
// same two words; the "--" keeps setpriv from reading the program's options as its own. The
// constructor has already made sure that "nobody" exists, so the lookup is used without a check.
std::vector<std::string> Sway::AsPlayer(std::vector<std::string> argv) const
{
    if (geteuid() != 0)
        return argv;
    const passwd* player = getpwnam("nobody");
    std::vector<std::string> wrapped = {"/usr/bin/setpriv", "--reuid=" + std::to_string(player->pw_uid),
                                        "--regid=" + std::to_string(player->pw_gid), "--clear-groups", "--"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

void Sway::GiveToPlayer(const std::filesystem::path& path) const
{
    if (geteuid() != 0)
        return;
    const passwd* player = getpwnam("nobody");
    if (chown(path.c_str(), player->pw_uid, player->pw_gid) != 0)
        throw CompositorUnavailable("cannot give " + path.string() + " to the user sway runs as");
}

// Asking again for the same name gives the same folder with its contents kept, so a caller can put
// files there before StartClient() names it as the home.
std::filesystem::path Sway::PlayersFolder(const std::string& name) const
{
    const auto home = private_ / name;
    std::filesystem::create_directories(home);
    GiveToPlayer(home);
    return home;
}

std::vector<std::string> Sway::Session() const
{
    std::vector<std::string> session = {"XDG_RUNTIME_DIR=" + runtime_.string(), "PATH=/usr/bin:/bin",
                                        "WAYLAND_DISPLAY=" + std::string(DisplayName)};
    // Unknown until the constructor has found the socket, so sway's own environment goes without
    // it.
    if (!ipcSocket_.empty())
        session.push_back("SWAYSOCK=" + ipcSocket_.string());
    return session;
}

std::unique_ptr<ChildProcess> Sway::StartClient(const std::vector<std::string>& argv, ChildOptions options,
                                                const std::string& home, const std::string& display) const
{
    // Its own settings and session come after what it was given, so they win.
    options.environment.push_back("HOME=" + PlayersFolder(home).string());
    for (const std::string& setting : Session())
        options.environment.push_back(setting);
    if (!display.empty()) {
        // Removes the caller's value and the one Session() just added, so that exactly one
        // WAYLAND_DISPLAY is left.
        std::erase_if(options.environment, [](const std::string& s) { return s.rfind("WAYLAND_DISPLAY=", 0) == 0; });
        options.environment.push_back("WAYLAND_DISPLAY=" + display);
    }
    return std::make_unique<ChildProcess>(AsPlayer(argv), options);
}

bool Sway::Command(const std::string& command) const
{
    return RunTool({"/usr/bin/swaymsg", command}).has_value();
}

std::optional<std::string> Sway::RunTool(const std::vector<std::string>& argv) const
{
    // Shared by all Sway objects of the process, so two of them with one work folder still write
    // to different files.
    static int runs = 0;
    const auto output = workDir_ / ("sway-tool-" + std::to_string(++runs) + ".out");
    ChildOptions options;
    options.environment = Session();
    options.stdoutFile = output;
    options.stderrFile = workDir_ / "sway-tools.log";
    ChildProcess tool(AsPlayer(argv), options);
    const std::optional<ExitStatus> status = tool.WaitForExit(ToolTimeout);
    // The output is read and its file removed before the status is looked at, so a failed or
    // timed-out tool leaves no file behind either.
    std::string text = ReadAll(output);
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    if (!status || !status->exited || status->code != 0)
        return std::nullopt;
    return text;
}

QImage Sway::Screen() const
{
    const std::optional<std::string> shot = RunTool({"/usr/bin/grim", "-t", "ppm", "-"});
    if (!shot)
        throw std::runtime_error("grim could not read sway's output");
    // Data that Qt cannot read as PPM gives a null image here, not an exception.
    QImage image = QImage::fromData(reinterpret_cast<const uchar*>(shot->data()), static_cast<int>(shot->size()), "PPM");
    return image.convertToFormat(QImage::Format_RGB32);
}

// Tap(XK_s, {XK_Control_L, XK_Shift_L}) runs wtype with -s 200 -M ctrl -M shift -P s -s 100 -p s
// -m shift -m ctrl: the modifiers are released in reverse order, after the key.
std::chrono::steady_clock::time_point Sway::Tap(KeySym key, std::initializer_list<KeySym> modifiers) const
{
    std::vector<std::string> argv = {"/usr/bin/wtype", "-s", KeymapSettles};
    for (KeySym modifier : modifiers)
        argv.insert(argv.end(), {"-M", ModifierName(modifier)});
    const std::string name = XKeysymToString(key);
    argv.insert(argv.end(), {"-P", name, "-s", KeyHeld, "-p", name});
    for (auto modifier = std::rbegin(modifiers); modifier != std::rend(modifiers); ++modifier)
        argv.insert(argv.end(), {"-m", ModifierName(*modifier)});
    // Taken before wtype starts, so it is an estimate on the early side: now plus the 200 ms that
    // wtype waits first, without the time its start takes.
    const auto down = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stoi(KeymapSettles));
    if (!RunTool(argv))
        throw std::runtime_error("wtype could not type " + name);
    return down;
}

// The 200 ms for the keymap and `span` together have to stay below ToolTimeout, 10 s, or RunTool()
// gives up and this throws.
void Sway::Hold(KeySym key, std::chrono::milliseconds span) const
{
    const std::string name = XKeysymToString(key);
    if (!RunTool({"/usr/bin/wtype", "-s", KeymapSettles, "-P", name, "-s", std::to_string(span.count()), "-p", name}))
        throw std::runtime_error("wtype could not hold " + name);
}

void Sway::Click(QPoint onOutput) const
{
    // The pipe has a reader once the pointer is ready: until then, opening it fails at once.
    const std::string line = std::to_string(onOutput.x()) + " " + std::to_string(onOutput.y()) + "\n";
    bool sent = false;
    // Retries until the line is written, and stops early if the pointer process has ended. Success
    // means that the pipe holds the line, such as "640 512", not that the click has been made yet.
    PollUntil(
        [&] {
            const int pipe = open(clicks_.c_str(), O_WRONLY | O_NONBLOCK);
            if (pipe >= 0) {
                sent = write(pipe, line.data(), line.size()) == static_cast<ssize_t>(line.size());
                close(pipe);
            }
            return sent || !pointer_->Running();
        },
        ToolTimeout);
    if (!sent)
        throw std::runtime_error("the virtual pointer did not take the click; see virtual-pointer.log");
}
