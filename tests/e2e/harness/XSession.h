#pragma once

#include "harness/DesktopKind.h"
#include "harness/WaylandCompositor.h"
#include "harness/XServer.h"

#include <filesystem>
#include <memory>

// A desktop in a private X server: its window manager, or a Wayland compositor nested in it
// (weston or mutter). Every scenario and figures program that plays in an X server starts its
// desktop this way. Throws DesktopUnavailable, saying why, where the desktop cannot start here.
// Everything ends with the object, the compositor before the server.
class XSession {
public:
    // `density` as for XServer; `compositorScale` as for Weston.
    XSession(const std::filesystem::path& workDir, const DesktopKind& kind, int density = 1, int compositorScale = 1);

    XServer& Server() const { return *server_; }
    // The nested compositor; null on X11.
    WaylandCompositor* Compositor() const { return compositor_.get(); }

private:
    std::unique_ptr<XServer> server_;
    std::unique_ptr<WaylandCompositor> compositor_;
};
