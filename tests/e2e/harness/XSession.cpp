/*
 * Builds the X server first and then the compositor nested in it, which needs a running server to
 * connect to. Where either is unavailable, the reason is passed on as one exception type.
 */
#include "harness/XSession.h"

#include "harness/Mutter.h"
#include "harness/Weston.h"

XSession::XSession(const std::filesystem::path& workDir, const DesktopKind& kind, int density, int compositorScale)
{
    try {
        server_ = std::make_unique<XServer>(workDir, kind.manager, density);
        switch (kind.compositor) {
        case Compositor::None:
            break;
        case Compositor::Weston:
            compositor_ = std::make_unique<Weston>(*server_, workDir, compositorScale);
            break;
        case Compositor::Mutter:
            compositor_ = std::make_unique<Mutter>(*server_, workDir);
            break;
        case Compositor::Sway:
            throw std::logic_error("sway runs headless, not in an X server");
        }
    } catch (const WindowManagerUnavailable& reason) {
        // Other exceptions pass through unchanged, as failures rather than a missing desktop.
        throw DesktopUnavailable(reason.what());
    } catch (const CompositorUnavailable& reason) {
        throw DesktopUnavailable(reason.what());
    }
}
