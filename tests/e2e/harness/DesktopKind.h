#pragma once

#include "harness/XServer.h"

#include <stdexcept>
#include <string>
#include <vector>

// The Wayland compositors players run the game on: weston and mutter, nested in the private
// X server or headless, and sway, headless.
enum class Compositor { None, Weston, Mutter, Sway };

// A desktop the game runs on: an X11 window manager (or none), or a Wayland compositor.
struct DesktopKind {
    WindowManager manager = WindowManager::Openbox;  // None under a compositor
    Compositor compositor = Compositor::None;

    static constexpr DesktopKind On(Compositor compositor) { return {WindowManager::None, compositor}; }
    bool OnWayland() const { return compositor != Compositor::None; }
    bool operator==(const DesktopKind&) const = default;
};

// Each X11 window manager, then each compositor: the desktops every scenario of the desktops runs on.
std::vector<DesktopKind> EveryDesktop();
// What scenarios are named after: "Openbox", "KWinX11", "MutterX11", "Xfwm4", "Weston",
// "MutterWayland", "Sway", and "BareX" for a server with no window manager.
std::string NameOf(const DesktopKind& kind);

// The desktop could not be started here: the scenario that needs it is skipped, saying why.
class DesktopUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
