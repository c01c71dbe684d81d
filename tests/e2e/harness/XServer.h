#pragma once

#include "harness/ChildProcess.h"
#include "harness/XTypes.h"

#include <QPoint>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Who manages the private server's windows: openbox, one of the window managers of
// the desktops players use (KWin with its Breeze decoration, mutter, xfwm4), or nobody
// (a bare server, or one where a Wayland compositor is the one X client that shows anything).
enum class WindowManager { Openbox, KWin, Mutter, Xfwm4, None };
// For code that sees Xlib's None macro.
inline constexpr WindowManager NoWindowManager = WindowManager::None;
// Every window manager, in the order scenarios run under them.
inline constexpr WindowManager EveryWindowManager[] = {WindowManager::Openbox, WindowManager::KWin,
                                                       WindowManager::Mutter, WindowManager::Xfwm4};

// The window manager could not be started here: the scenario that needs it is skipped, saying why.
class WindowManagerUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How far a centred window's frame may lie from the screen's centre: a frame of odd size has no
// whole-pixel centre.
inline constexpr int CentringTolerance = 2;

// A private X server (Xvfb on a display it picks itself), with openbox managing
// its windows unless told otherwise, and our own connection to it. Every process
// ends with the object.
class XServer {
public:
    static constexpr int ScreenWidth = 1024;
    static constexpr int ScreenHeight = 768;

    // With a `density` of 2, the screen has twice as many pixels each way, for a
    // game drawn at pixel ratio 2 to fit on it as it does at 1.
    explicit XServer(const std::filesystem::path& workDir, WindowManager manager = WindowManager::Openbox,
                     int density = 1);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& DisplayName() const { return displayName_; }
    // The screen's size in pixels.
    int Width() const { return ScreenWidth * density_; }
    int Height() const { return ScreenHeight * density_; }
    Display* Connection() const { return display_; }
    pid_t Pid() const { return xvfb_->Pid(); }
    Window Root() const;
    // The refresh rate the server reports for its screen.
    double RefreshRate() const;
    int DamageEventBase() const { return damageEventBase_; }
    // The top-level windows of clients, oldest first: those the window manager manages, or
    // without a window manager the root's children.
    std::vector<Window> ClientWindows() const;
    // How far the centre of the window's frame lies from the screen's, once it lies within
    // CentringTolerance or the timeout has passed: the window manager frames a window after it
    // appears, and the game centres the frame only then.
    QPoint FrameOffCentre(Window window, std::chrono::milliseconds timeout);

    using Listener = std::function<void(const XEvent&)>;
    int Listen(Listener listener);
    void Unlisten(int id);

    // Handles the server's events as they come, for this long.
    void Pump(std::chrono::milliseconds duration);
    // Handles every event the server sent before now.
    void CatchUp();
    // Pumps until `done` holds; false if it still does not at the deadline.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

private:
    void StartXvfb(const std::filesystem::path& workDir);
    void StartWindowManager(const std::filesystem::path& workDir, WindowManager manager);
    void Dispatch();

    std::unique_ptr<ChildProcess> xvfb_;
    std::unique_ptr<ChildProcess> windowManager_;
    int density_;
    std::string displayName_;
    Display* display_ = nullptr;
    int damageEventBase_ = 0;
    int nextListener_ = 0;
    std::map<int, Listener> listeners_;
};
