#pragma once

#include "ChildProcess.h"
#include "WaylandCompositor.h"
#include "XServer.h"

#include <filesystem>
#include <memory>

// GNOME's compositor on Wayland, nested: its one output is a window of the private X server,
// as big as the X screen. Like weston, it must be the only client there that manages windows.
// It ends with the object.
class Mutter : public WaylandCompositor {
public:
    Mutter(XServer& server, const std::filesystem::path& workDir);
    ~Mutter() override;
    Mutter(const Mutter&) = delete;
    Mutter& operator=(const Mutter&) = delete;

    const std::filesystem::path& Socket() const override { return socket_; }
    Window Output() const override { return output_; }
    int Scale() const override { return 1; }
    // Its stock background: a dark blue gradient.
    bool ShowsDesktop(QRgb pixel) const override;

private:
    XServer& server_;
    std::filesystem::path socket_;
    std::unique_ptr<ChildProcess> process_;
    Window output_ = 0;
};
