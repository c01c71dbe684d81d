#pragma once

#include "harness/ChildProcess.h"
#include "harness/WaylandCompositor.h"
#include "harness/XServer.h"

#include <QRgb>

#include <filesystem>
#include <memory>
#include <stdexcept>

class Sway;

// A Wayland compositor for the game: weston with its X11 backend, showing its
// one output as a window of the private X server, as big as the X screen. It
// must be the only client there that manages windows (no openbox), so that it
// sees the pointer and the keys XTest sends. Or weston as a client of sway, as
// on a player's desktop: its output a window there, paced by sway's frames, and
// the keys sway's focused window gets going to it. It ends with the object.
class Weston : public WaylandCompositor {
public:
    // Its desktop, wherever no window covers it.
    static constexpr QRgb Background = 0xff303030;

    // With a `scale` of 2 its output is a dense screen: it tells its clients to draw
    // two pixels a side for each of its own, as on a monitor set to scale 2.
    Weston(XServer& server, const std::filesystem::path& workDir, int scale = 1);
    // Nested in sway, with an output of OutputWidth x OutputHeight; its socket is among sway's.
    Weston(const Sway& sway, const std::filesystem::path& workDir);
    ~Weston() override;
    Weston(const Weston&) = delete;
    Weston& operator=(const Weston&) = delete;

    static constexpr int OutputWidth = 1280;
    static constexpr int OutputHeight = 1000;

    // What WAYLAND_DISPLAY should say for a client to reach it.
    const std::filesystem::path& Socket() const override { return socket_; }
    // The X window that shows the compositor's output, as big as the X screen; none when nested in sway.
    Window Output() const override { return output_; }
    pid_t Pid() const override { return process_->Pid(); }
    int Scale() const override { return scale_; }
    bool ShowsDesktop(QRgb pixel) const override { return pixel == Background; }

private:
    std::string LastLogLine() const;

    std::filesystem::path log_;
    std::filesystem::path socket_;
    std::unique_ptr<ChildProcess> process_;
    int scale_ = 1;
    Window output_ = 0;
};
