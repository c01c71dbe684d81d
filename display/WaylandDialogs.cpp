#include "display/WaylandDialogs.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include <string_view>

namespace {

// The part of GTK's shell protocol that marks a surface modal (version 1). Only these
// requests are sent; the events are listed so that the library can read them, and are let be.
const wl_interface* noTypes[6] = {};

const wl_message gtkSurfaceRequests[] = {
    {"set_dbus_properties", "?s?s?s?s?s?s", noTypes},
    {"set_modal", "", noTypes},
    {"unset_modal", "", noTypes},
    {"present", "u", noTypes},
};
const wl_message gtkSurfaceEvents[] = {
    {"configure", "a", noTypes},
};
const wl_interface gtkSurfaceInterface = {"gtk_surface1", 1, 4, gtkSurfaceRequests, 1, gtkSurfaceEvents};

const wl_interface* gtkSurfaceTypes[] = {&gtkSurfaceInterface, &wl_surface_interface};
const wl_message gtkShellRequests[] = {
    {"get_gtk_surface", "no", gtkSurfaceTypes},
    {"set_startup_id", "?s", noTypes},
    {"system_bell", "?o", gtkSurfaceTypes + 1},
};
const wl_message gtkShellEvents[] = {
    {"capabilities", "u", noTypes},
};
const wl_interface gtkShellInterface = {"gtk_shell1", 1, 3, gtkShellRequests, 1, gtkShellEvents};

constexpr std::uint32_t GetGtkSurface = 0;
constexpr std::uint32_t SetModal = 1;

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t /*version*/)
{
    if (std::string_view(interface) == gtkShellInterface.name)
        *static_cast<wl_proxy**>(data)
            = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &gtkShellInterface, 1));
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

constexpr wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemove};

// The compositor's GTK shell, looked up once on a queue of our own; null where there is none.
wl_proxy* GtkShell(wl_display* display)
{
    static wl_proxy* shell = [display] {
        wl_proxy* found = nullptr;
        wl_event_queue* queue = wl_display_create_queue(display);
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        if (queue != nullptr && wrapper != nullptr) {
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
            wl_registry* registry = wl_display_get_registry(wrapper);
            wl_registry_add_listener(registry, &RegistryListener, &found);
            wl_display_roundtrip_queue(display, queue);
            wl_registry_destroy(registry);
            // From now on its events go to the toolkit's queue, which reads and drops them.
            if (found != nullptr)
                wl_proxy_set_queue(found, nullptr);
        }
        if (wrapper != nullptr)
            wl_proxy_wrapper_destroy(wrapper);
        if (queue != nullptr)
            wl_event_queue_destroy(queue);
        return found;
    }();
    return shell;
}

// Marks the dialog's surface modal once the compositor has made a window of it, and before
// its first picture, when the compositor places it: at its first exposure.
class ModalMark : public QObject {
public:
    ModalMark(QWindow& window, wl_proxy& shell) : QObject(&window), window_(window), shell_(shell)
    {
        window.installEventFilter(this);
    }
    ~ModalMark() override
    {
        if (surface_ != nullptr)
            wl_proxy_destroy(surface_);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && surface_ == nullptr && window_.isExposed())
            Mark();
        else if (event->type() == QEvent::PlatformSurface
                 && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
                        == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            Forget();
        return false;
    }

private:
    void Mark()
    {
        QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
        auto* surface = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window_));
        if (surface == nullptr)
            return;
        surface_ = wl_proxy_marshal_constructor(&shell_, GetGtkSurface, &gtkSurfaceInterface, nullptr, surface);
        if (surface_ != nullptr)
            wl_proxy_marshal(surface_, SetModal);
    }

    // The mark goes with the surface; a dialog shown again gets a new one.
    void Forget()
    {
        if (surface_ != nullptr)
            wl_proxy_destroy(surface_);
        surface_ = nullptr;
    }

    QWindow& window_;
    wl_proxy& shell_;
    wl_proxy* surface_ = nullptr;
};

}  // namespace

void PlaceOverItsParent(QWidget& dialog)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native != nullptr ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                                      : nullptr;
    wl_proxy* shell = display != nullptr ? GtkShell(display) : nullptr;
    if (shell == nullptr)
        return;
    dialog.winId();  // the window, so that its first exposure can be watched
    if (QWindow* window = dialog.windowHandle())
        new ModalMark(*window, *shell);
}
