#pragma once

#include "harness/ChildProcess.h"
#include "harness/XServer.h"
#include "harness/XTypes.h"

#include <QRgb>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

// The compositor could not be started here: the scenario that needs it is skipped, saying why.
class CompositorUnavailable : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A Wayland compositor nested in the private X server: its one output is a window there, as
// big as the X screen, and it takes the keys and the pointer XTest sends to that window.
class WaylandCompositor {
public:
    virtual ~WaylandCompositor() = default;

    // The compositor's own process.
    virtual pid_t Pid() const = 0;
    // What WAYLAND_DISPLAY should say for a client to reach it.
    virtual const std::filesystem::path& Socket() const = 0;
    // The X window that shows its output.
    virtual Window Output() const = 0;
    // How many of the X screen's pixels a side each of its own takes.
    virtual int Scale() const = 0;
    // Whether the pixel is of its desktop, where no window covers it.
    virtual bool ShowsDesktop(QRgb pixel) const = 0;
};

// Waits until the compositor shows its desktop: its output window, so captioned, shows it in the
// screen's far corner, away from where the pointer starts, and its socket is there for clients.
// Throws CompositorUnavailable, saying why, if it ends first or does not in time.
Window WaitForDesktop(XServer& server, ChildProcess& compositor, const std::string& caption,
                      const std::filesystem::path& socket, const std::function<bool(QRgb)>& showsDesktop,
                      std::chrono::seconds timeout, const std::string& log);

// What a Qt program on Wayland has loaded, seen in the files it has mapped: Qt's own title
// bars (its decoration plugin), and a GL driver, which Qt's EGL buffer integration brings in
// (Mesa's EGL, its software driver and LLVM).
bool LoadsQtTitleBars(pid_t pid);
bool LoadsGlDriver(pid_t pid);
