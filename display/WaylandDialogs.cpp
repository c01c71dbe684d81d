#include "display/WaylandDialogs.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <wayland-client.h>

#include "protocols/gtk-shell-client-protocol.h"

#include <string_view>

namespace {

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t /*version*/)
{
    // Version 1 has all that the dialogs ask for.
    if (std::string_view(interface) == gtk_shell1_interface.name)
        *static_cast<gtk_shell1**>(data)
            = static_cast<gtk_shell1*>(wl_registry_bind(registry, name, &gtk_shell1_interface, 1));
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

constexpr wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemove};

// The compositor's GTK shell, looked up once on a queue of our own; null where there is none.
gtk_shell1* GtkShell(wl_display* display)
{
    static gtk_shell1* shell = [display] {
        gtk_shell1* found = nullptr;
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
                wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(found), nullptr);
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
    ModalMark(QWindow& window, gtk_shell1& shell) : QObject(&window), window_(window), shell_(shell)
    {
        window.installEventFilter(this);
    }
    ~ModalMark() override
    {
        if (surface_ != nullptr)
            gtk_surface1_destroy(surface_);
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
        surface_ = gtk_shell1_get_gtk_surface(&shell_, surface);
        if (surface_ != nullptr)
            gtk_surface1_set_modal(surface_);
    }

    // The mark goes with the surface; a dialog shown again gets a new one.
    void Forget()
    {
        if (surface_ != nullptr)
            gtk_surface1_destroy(surface_);
        surface_ = nullptr;
    }

    QWindow& window_;
    gtk_shell1& shell_;
    gtk_surface1* surface_ = nullptr;
};

}  // namespace

void PlaceOverItsParent(QWidget& dialog)
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native != nullptr ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                                      : nullptr;
    gtk_shell1* shell = display != nullptr ? GtkShell(display) : nullptr;
    if (shell == nullptr)
        return;
    dialog.winId();  // the window, so that its first exposure can be watched
    if (QWindow* window = dialog.windowHandle())
        new ModalMark(*window, *shell);
}
