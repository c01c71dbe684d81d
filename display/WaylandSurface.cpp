#include "display/WaylandSurface.h"

#include "compose/DeviceScale.h"
#include "display/SubsurfacePlacement.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>
#include <qpa/qplatformwindow.h>

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int BytesPerPixel = 4;
// Version 4 of the compositor interface takes damage in buffer coordinates.
constexpr std::uint32_t CompositorVersion = 4;
// How long a frame waits for the compositor to let go of its buffer before it is left out,
// looking every so often.
constexpr auto ReleaseWait = std::chrono::milliseconds(50);
constexpr auto ReleaseNap = std::chrono::microseconds(500);

// A compositor's buffer over one part of an image, and whether the compositor still reads it.
struct Buffer {
    wl_buffer* Handle = nullptr;
    QRect Area;
    bool Held = false;
    bool Retired = false;  // to be destroyed once the compositor lets go of it
};

class WaylandSurface final : public SurfacePresenter {
public:
    WaylandSurface(QWidget& widget, wl_display* display, int bufferScale)
        : widget_(widget), display_(display), scale_(widget.devicePixelRatioF()), bufferScale_(bufferScale)
    {
    }
    ~WaylandSurface() override;
    WaylandSurface(const WaylandSurface&) = delete;
    WaylandSurface& operator=(const WaylandSurface&) = delete;

    bool SetUp(QSize size);

    QImage& Image(int index) override { return images_[static_cast<std::size_t>(index)]; }
    void Present(int index, std::span<const QRect> areas) override;
    bool WaitUntilRead(int index) override;
    void Follow() override;
    // A compositor would take the buffer on screen once more for nothing, and repaint its
    // output for it: mutter, which copies what it is given, then lets go of it again, and
    // each release wakes every thread of Qt's that reads the compositor's messages.
    bool SendsUnchangedFrames() const override { return false; }

private:
    static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                         std::uint32_t version);
    static void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}
    static void OnRelease(void* data, wl_buffer* handle);
    static void OnFrameDone(void* data, wl_callback* callback, std::uint32_t time);
    static constexpr wl_registry_listener RegistryListener{OnGlobal, OnGlobalRemove};
    static constexpr wl_buffer_listener BufferListener{OnRelease};
    static constexpr wl_callback_listener FrameListener{OnFrameDone};

    bool AttachToWindow();
    Buffer& BufferFor(int index);
    bool Held(int index) const;

    QWidget& widget_;
    wl_display* display_;
    DeviceScale scale_;
    // Device pixels per unit of the window's surface.
    int bufferScale_;
    wl_event_queue* queue_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_subcompositor* subcompositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    wl_shm_pool* pool_ = nullptr;
    wl_surface* surface_ = nullptr;
    wl_subsurface* subsurface_ = nullptr;
    wl_callback* frameCallback_ = nullptr;
    void* memory_ = MAP_FAILED;
    std::size_t imageBytes_ = 0;
    std::array<QImage, ImageCount> images_;
    // Per image: the buffer over the whole of it, and over the part that shows while the widget is clipped.
    std::array<std::vector<std::unique_ptr<Buffer>>, ImageCount> buffers_;
    // The part of the images that shows, in their device pixels, and where on the window's surface.
    QRect shown_;
    QPoint position_;
    bool damageWhole_ = true;
    // Until the first frame shows, the sub-surface changes only with its window, so that
    // it never shows before its place there is set.
    bool inStepWithWindow_ = true;
};

void WaylandSurface::OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                              std::uint32_t version)
{
    auto* self = static_cast<WaylandSurface*>(data);
    const std::string_view which(interface);
    if (which == wl_compositor_interface.name && version >= CompositorVersion)
        self->compositor_ = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, CompositorVersion));
    else if (which == wl_subcompositor_interface.name)
        self->subcompositor_
            = static_cast<wl_subcompositor*>(wl_registry_bind(registry, name, &wl_subcompositor_interface, 1));
    else if (which == wl_shm_interface.name)
        self->shm_ = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
}

void WaylandSurface::OnRelease(void* data, wl_buffer* /*handle*/)
{
    static_cast<Buffer*>(data)->Held = false;
}

void WaylandSurface::OnFrameDone(void* data, wl_callback* callback, std::uint32_t /*time*/)
{
    auto* self = static_cast<WaylandSurface*>(data);
    wl_callback_destroy(callback);
    self->frameCallback_ = nullptr;
    if (self->inStepWithWindow_) {
        // Shown in its place: from now on every frame goes to the compositor by itself.
        wl_subsurface_set_desync(self->subsurface_);
        self->inStepWithWindow_ = false;
    }
}

bool WaylandSurface::SetUp(QSize size)
{
    // Our own queue, so that the toolkit's event thread never runs our handlers.
    queue_ = wl_display_create_queue(display_);
    auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
    if (queue_ == nullptr || wrapper == nullptr)
        return false;
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
    registry_ = wl_display_get_registry(wrapper);
    wl_proxy_wrapper_destroy(wrapper);
    wl_registry_add_listener(registry_, &RegistryListener, this);
    if (wl_display_roundtrip_queue(display_, queue_) < 0 || compositor_ == nullptr || subcompositor_ == nullptr
        || shm_ == nullptr)
        return false;

    const int stride = size.width() * BytesPerPixel;
    imageBytes_ = static_cast<std::size_t>(stride) * static_cast<std::size_t>(size.height());
    const std::size_t bytes = imageBytes_ * ImageCount;
    const int file = memfd_create("cyklobuch-frames", MFD_CLOEXEC);
    if (file < 0)
        return false;
    if (ftruncate(file, static_cast<off_t>(bytes)) == 0)
        memory_ = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (memory_ != MAP_FAILED)
        pool_ = wl_shm_create_pool(shm_, file, static_cast<std::int32_t>(bytes));
    close(file);  // the request took a copy of it
    if (pool_ == nullptr)
        return false;
    for (int i = 0; i < ImageCount; ++i) {
        auto* pixels = static_cast<uchar*>(memory_) + static_cast<std::size_t>(i) * imageBytes_;
        Image(i) = QImage(pixels, size.width(), size.height(), stride, QImage::Format_RGB32);
    }

    surface_ = wl_compositor_create_surface(compositor_);
    // Device pixels per unit, as the window's own surface has them, so that each shows unscaled.
    wl_surface_set_buffer_scale(surface_, bufferScale_);
    // The pointer passes through to the window underneath, as if the picture were part of it.
    wl_region* nothing = wl_compositor_create_region(compositor_);
    wl_surface_set_input_region(surface_, nothing);
    wl_region_destroy(nothing);
    // Every pixel is opaque, so the compositor need not draw the window underneath first.
    wl_region* everything = wl_compositor_create_region(compositor_);
    wl_region_add(everything, 0, 0, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max());
    wl_surface_set_opaque_region(surface_, everything);
    wl_region_destroy(everything);
    shown_ = QRect(QPoint(), size);
    return true;
}

WaylandSurface::~WaylandSurface()
{
    if (frameCallback_ != nullptr)
        wl_callback_destroy(frameCallback_);
    for (auto& buffers : buffers_) {
        for (auto& buffer : buffers)
            wl_buffer_destroy(buffer->Handle);
    }
    if (subsurface_ != nullptr)
        wl_subsurface_destroy(subsurface_);
    if (surface_ != nullptr)
        wl_surface_destroy(surface_);
    if (pool_ != nullptr)
        wl_shm_pool_destroy(pool_);
    if (shm_ != nullptr)
        wl_shm_destroy(shm_);
    if (subcompositor_ != nullptr)
        wl_subcompositor_destroy(subcompositor_);
    if (compositor_ != nullptr)
        wl_compositor_destroy(compositor_);
    if (registry_ != nullptr)
        wl_registry_destroy(registry_);
    wl_display_flush(display_);
    if (queue_ != nullptr)
        wl_event_queue_destroy(queue_);
    if (memory_ != MAP_FAILED)
        munmap(memory_, imageBytes_ * ImageCount);
}

bool WaylandSurface::AttachToWindow()
{
    if (subsurface_ != nullptr)
        return true;
    QWindow* window = widget_.window()->windowHandle();
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* parent = window != nullptr && native != nullptr
                       ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window))
                       : nullptr;
    if (parent == nullptr)
        return false;  // the window has no surface yet; the next frame tries again
    subsurface_ = wl_subcompositor_get_subsurface(subcompositor_, surface_, parent);
    Follow();
    return true;
}

void WaylandSurface::Follow()
{
    const QRect visible = widget_.visibleRegion().boundingRect();
    // The window's surface starts with the frame the toolkit draws around the window, counted in its units.
    const QWindow* window = widget_.window()->windowHandle();
    const QMargins frame = window != nullptr && window->handle() != nullptr ? window->handle()->frameMargins()
                                                                            : QMargins();
    const SubsurfacePlacement placement = PlaceSubsurface(visible, widget_.mapTo(widget_.window(), QPoint()), frame,
                                                          scale_, bufferScale_, Image(0).size());
    if (placement.shown.isEmpty())
        return;
    if (placement.shown != shown_) {
        shown_ = placement.shown;
        damageWhole_ = true;
    }
    if (subsurface_ == nullptr || (placement.position == position_ && !inStepWithWindow_))
        return;
    position_ = placement.position;
    wl_subsurface_set_position(subsurface_, position_.x(), position_.y());
    // A new place takes effect when the window's surface changes next: have it repainted.
    widget_.update();
}

Buffer& WaylandSurface::BufferFor(int index)
{
    auto& buffers = buffers_[static_cast<std::size_t>(index)];
    const QRect whole = Image(index).rect();
    Buffer* found = nullptr;
    for (auto& buffer : buffers) {
        if (buffer->Area == shown_ && !buffer->Retired)
            found = buffer.get();
        else if (buffer->Area != whole)
            buffer->Retired = true;  // a part that no longer shows
    }
    std::erase_if(buffers, [&](const auto& buffer) {
        const bool unused = buffer->Retired && !buffer->Held;
        if (unused)
            wl_buffer_destroy(buffer->Handle);
        return unused;
    });
    if (found != nullptr)
        return *found;
    // A buffer over the part that shows only: the compositor reads it from the same memory, so nothing is copied.
    const QImage& image = Image(index);
    const auto offset = static_cast<std::size_t>(index) * imageBytes_
                        + static_cast<std::size_t>(shown_.y() * image.bytesPerLine() + shown_.x() * BytesPerPixel);
    auto buffer = std::make_unique<Buffer>();
    buffer->Area = shown_;
    buffer->Handle = wl_shm_pool_create_buffer(pool_, static_cast<std::int32_t>(offset), shown_.width(),
                                               shown_.height(), static_cast<std::int32_t>(image.bytesPerLine()),
                                               WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(buffer->Handle, &BufferListener, buffer.get());
    buffers.push_back(std::move(buffer));
    return *buffers.back();
}

void WaylandSurface::Present(int index, std::span<const QRect> areas)
{
    wl_display_dispatch_queue_pending(display_, queue_);
    if (!AttachToWindow())
        return;
    Buffer& buffer = BufferFor(index);
    wl_surface_attach(surface_, buffer.Handle, 0, 0);
    if (damageWhole_) {
        wl_surface_damage_buffer(surface_, 0, 0, shown_.width(), shown_.height());
        damageWhole_ = false;
    } else {
        for (const QRect& area : areas) {
            const QRect part = (area & shown_).translated(-shown_.topLeft());
            if (!part.isEmpty())
                wl_surface_damage_buffer(surface_, part.x(), part.y(), part.width(), part.height());
        }
    }
    buffer.Held = true;
    if (frameCallback_ == nullptr && inStepWithWindow_) {
        frameCallback_ = wl_surface_frame(surface_);
        wl_callback_add_listener(frameCallback_, &FrameListener, this);
    }
    wl_surface_commit(surface_);
    wl_display_flush(display_);
}

bool WaylandSurface::Held(int index) const
{
    const auto& buffers = buffers_[static_cast<std::size_t>(index)];
    return std::any_of(buffers.begin(), buffers.end(), [](const auto& buffer) { return buffer->Held; });
}

bool WaylandSurface::WaitUntilRead(int index)
{
    // The toolkit's own threads read the compositor's messages and queue ours;
    // reading alongside them costs more than a frame. The release comes a
    // fraction of a millisecond after the next frame went out, so look again
    // after a short nap.
    const auto deadline = std::chrono::steady_clock::now() + ReleaseWait;
    for (;;) {
        wl_display_dispatch_queue_pending(display_, queue_);
        if (!Held(index))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(ReleaseNap);
    }
}

}  // namespace

std::unique_ptr<SurfacePresenter> CreateWaylandSurface(QWidget& widget, QSize size)
{
    const QWindow* window = widget.window()->windowHandle();
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || window == nullptr
        || window->handle() == nullptr || size.isEmpty())
        return nullptr;
    // Qt's Wayland plugin gives its buffers the output's whole scale and applies its own
    // scale factor itself, in the window's size. A fractional buffer scale would need the
    // compositor to scale our buffers too, so the toolkit shows the frames then.
    const qreal bufferScale = window->handle()->devicePixelRatio();
    if (bufferScale < 1.0 || bufferScale != std::floor(bufferScale))
        return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto* display = native != nullptr ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"))
                                      : nullptr;
    if (display == nullptr)
        return nullptr;
    auto surface = std::make_unique<WaylandSurface>(widget, display, static_cast<int>(bufferScale));
    if (!surface->SetUp(size))
        return nullptr;
    return surface;
}
