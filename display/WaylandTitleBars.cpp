#include "display/WaylandTitleBars.h"

#include <wayland-client.h>

#include "protocols/xdg-decoration-unstable-v1-client-protocol.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void OnGlobal(void* data, wl_registry* /*registry*/, std::uint32_t /*name*/, const char* interface,
              std::uint32_t /*version*/)
{
    if (std::string_view(interface) == zxdg_decoration_manager_v1_interface.name)
        *static_cast<bool*>(data) = true;
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

constexpr wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemove};

}  // namespace

void LeaveTitleBarsToTheCompositor()
{
    // The same compositor Qt will reach, if it picks Wayland; elsewhere the variable is never read.
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr)
        return;
    bool decorates = false;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &RegistryListener, &decorates);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (answered && decorates)
        setenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1", 0);
}
