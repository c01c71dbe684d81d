/*
 * Waits for a nested compositor to be usable and tells from a process's mapped files what it has
 * loaded. The wait polls while the X server's events are pumped, and needs window, socket and
 * desktop colour together.
 */
#include "harness/WaylandCompositor.h"

#include "harness/ProcessFigures.h"
#include "harness/XWindows.h"

#include <initializer_list>

Window WaitForDesktop(XServer& server, ChildProcess& compositor, const std::string& caption,
                      const std::filesystem::path& socket, const std::function<bool(QRgb)>& showsDesktop,
                      std::chrono::seconds timeout, const std::string& log)
{
    Display* display = server.Connection();
    // On a 1280x1024 screen this is the single pixel at 1279,1023.
    const QRect desktopCorner(server.Width() - 1, server.Height() - 1, 1, 1);
    Window output = 0;
    const auto ready = [&] {
        if (!compositor.Running())
            return true;
        // Once found, the window is kept and not searched for again.
        if (output == 0) {
            for (Window window : TopLevelWindows(display)) {
                if (WindowName(display, window) == caption && Viewable(display, window))
                    output = window;
            }
        }
        // The order matters: there is no window to grab until one is found.
        return output != 0 && std::filesystem::exists(socket)
               && showsDesktop(Grab(display, output, desktopCorner).pixel(0, 0));
    };
    const bool shown = server.PumpUntil(ready, std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
    // Comes before the check of `shown`, which is true for an ended compositor too.
    if (!compositor.Running())
        throw CompositorUnavailable("it ended at start-up; see " + log);
    if (!shown)
        throw CompositorUnavailable("it did not show its desktop within " + std::to_string(timeout.count()) + " s; see "
                                    + log);
    return output;
}

namespace {

// True as soon as one mapped path contains one of the parts, anywhere in it.
bool MapsOneOf(pid_t pid, std::initializer_list<const char*> parts)
{
    for (const std::string& file : MappedFiles(pid)) {
        for (const char* part : parts) {
            if (file.find(part) != std::string::npos)
                return true;
        }
    }
    return false;
}

}  // namespace

bool LoadsQtTitleBars(pid_t pid)
{
    return MapsOneOf(pid, {"/wayland-decoration-client/"});
}

bool LoadsGlDriver(pid_t pid)
{
    return MapsOneOf(pid, {"libEGL_mesa", "swrast_dri", "libgallium", "libLLVM"});
}
