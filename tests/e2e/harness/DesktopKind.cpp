/*
 * Builds the list of desktops that scenarios run on and turns each kind into a fixed name. The
 * compositor is looked at first, and the window manager decides only where there is none.
 */
#include "harness/DesktopKind.h"

std::vector<DesktopKind> EveryDesktop()
{
    std::vector<DesktopKind> desktops;
    for (const WindowManager manager : EveryWindowManager)
        desktops.push_back({manager});
    for (const Compositor compositor : {Compositor::Weston, Compositor::Mutter, Compositor::Sway})
        desktops.push_back(DesktopKind::On(compositor));
    return desktops;
}

std::string NameOf(const DesktopKind& kind)
{
    // A kind made by On has no manager, so testing the manager first would name Weston's desktop
    // BareX.
    switch (kind.compositor) {
    case Compositor::Weston:
        return "Weston";
    case Compositor::Mutter:
        return "MutterWayland";
    case Compositor::Sway:
        return "Sway";
    case Compositor::None:
        break;
    }
    switch (kind.manager) {
    case WindowManager::Openbox:
        return "Openbox";
    case WindowManager::KWin:
        return "KWinX11";
    case WindowManager::Mutter:
        return "MutterX11";
    case WindowManager::Xfwm4:
        return "Xfwm4";
    case WindowManager::None:
        break;
    }
    return "BareX";
}
