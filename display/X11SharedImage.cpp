#include "display/X11SharedImage.h"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

constexpr std::uint8_t TrueColourDepth = 24;
constexpr std::uint8_t PixelBits = 32;

// Does the window take 32-bit pixels laid out as 0x00RRGGBB, like a QImage::Format_RGB32?
bool HasRgb32Pixels(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* attributes
        = xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    bool matches = false;
    if (attributes != nullptr && geometry != nullptr && geometry->depth == TrueColourDepth) {
        const xcb_setup_t* setup = xcb_get_setup(connection);
        bool thirtyTwoBits = false;
        for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats))
            thirtyTwoBits |= formats.data->depth == TrueColourDepth && formats.data->bits_per_pixel == PixelBits;
        for (auto screens = xcb_setup_roots_iterator(setup); screens.rem > 0; xcb_screen_next(&screens)) {
            for (auto depths = xcb_screen_allowed_depths_iterator(screens.data); depths.rem > 0; xcb_depth_next(&depths)) {
                for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem > 0;
                     xcb_visualtype_next(&visuals)) {
                    const xcb_visualtype_t* visual = visuals.data;
                    if (visual->visual_id == attributes->visual)
                        matches = thirtyTwoBits && visual->red_mask == 0xFF0000U && visual->green_mask == 0xFF00U
                            && visual->blue_mask == 0xFFU;
                }
            }
        }
    }
    std::free(attributes);
    std::free(geometry);
    return matches;
}

}  // namespace

struct X11SharedImage::Handles {
    xcb_connection_t* connection = nullptr;
    xcb_window_t window = 0;
    xcb_gcontext_t context = 0;
    xcb_shm_seg_t segment = 0;
    void* memory = nullptr;
    std::size_t imageBytes = 0;
    bool attached = false;
    std::vector<xcb_rectangle_t> clip;  // kept from frame to frame, so a frame allocates nothing

    ~Handles()
    {
        if (context != 0)
            xcb_free_gc(connection, context);
        if (attached)
            xcb_shm_detach(connection, segment);
        if (connection != nullptr)
            xcb_flush(connection);
        if (memory != nullptr)
            shmdt(memory);
    }
};

std::unique_ptr<X11SharedImage> X11SharedImage::Create(QWidget& widget, QSize size, int liftRows)
{
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (gui == nullptr || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return nullptr;
    auto* x11 = gui->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr || size.isEmpty())
        return nullptr;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (shm == nullptr || shm->present == 0)
        return nullptr;

    // The widget paints itself, in its own window, so the toolkit must leave it alone.
    widget.setAttribute(Qt::WA_PaintOnScreen);
    const auto window = static_cast<xcb_window_t>(widget.winId());
    if (!HasRgb32Pixels(connection, window)) {
        widget.setAttribute(Qt::WA_PaintOnScreen, false);
        return nullptr;
    }

    auto handles = std::make_unique<Handles>();
    handles->connection = connection;
    handles->window = window;
    liftRows = std::max(liftRows, 0);
    const auto bytes
        = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height() + liftRows) * 4;
    handles->imageBytes = bytes;
    const int id = shmget(IPC_PRIVATE, bytes * ImageCount, IPC_CREAT | 0600);
    if (id != -1) {
        void* memory = shmat(id, nullptr, 0);
        handles->memory = memory == reinterpret_cast<void*>(-1) ? nullptr : memory;
        handles->segment = xcb_generate_id(connection);
        xcb_generic_error_t* error
            = handles->memory != nullptr
            ? xcb_request_check(connection, xcb_shm_attach_checked(connection, handles->segment, static_cast<std::uint32_t>(id), 0))
            : nullptr;
        handles->attached = handles->memory != nullptr && error == nullptr;
        std::free(error);
        // Marked for removal now, so it goes when both sides let go, even after a crash.
        shmctl(id, IPC_RMID, nullptr);
    }
    if (!handles->attached) {
        widget.setAttribute(Qt::WA_PaintOnScreen, false);
        return nullptr;
    }
    handles->context = xcb_generate_id(connection);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(connection, handles->context, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);

    auto surfaces = std::unique_ptr<X11SharedImage>(new X11SharedImage(std::move(handles)));
    surfaces->liftRows_ = liftRows;
    for (int i = 0; i < ImageCount; ++i) {
        auto* memory = static_cast<uchar*>(surfaces->handles_->memory) + static_cast<std::size_t>(i) * bytes;
        surfaces->Image(i) = QImage(memory, size.width(), size.height(), size.width() * 4, QImage::Format_RGB32);
    }
    return surfaces;
}

X11SharedImage::X11SharedImage(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

X11SharedImage::~X11SharedImage()
{
    // The memory goes only once the server no longer reads it.
    for (int i = 0; i < ImageCount; ++i)
        WaitUntilRead(i);
}

bool X11SharedImage::Lift(int rows, QRgb below)
{
    if (rows < 0 || rows > liftRows_)
        return false;
    lift_ = rows;
    // The rows under each image, which a lifted put shows at the bottom; stride as the image's.
    for (const QImage& image : images_) {
        auto* first = reinterpret_cast<QRgb*>(const_cast<uchar*>(image.constBits()) + image.sizeInBytes());
        std::fill(first, first + static_cast<std::ptrdiff_t>(image.width()) * liftRows_, below);
    }
    return true;
}

void X11SharedImage::Present(int index, std::span<const QRect> areas)
{
    const QImage& image = Image(index);
    xcb_connection_t* connection = handles_->connection;
    const auto width = static_cast<std::uint16_t>(image.width());
    const auto height = static_cast<std::uint16_t>(image.height() + liftRows_);
    const auto offset = static_cast<std::uint32_t>(static_cast<std::size_t>(index) * handles_->imageBytes);
    // One put for the whole frame, clipped to the areas that changed: the frame reaches the
    // window in one request, so that no compositor can show part of it, and the server still
    // copies only what changed. Lifted, the window's rows show the image's `lift_` rows
    // lower, and the bottom ones the rows below the picture, sent with every put.
    QRect span;
    std::vector<xcb_rectangle_t>& changed = handles_->clip;
    changed.clear();
    const auto add = [&](const QRect& part) {
        if (part.isEmpty())
            return;
        span |= part;
        changed.push_back({static_cast<std::int16_t>(part.x()), static_cast<std::int16_t>(part.y()),
                           static_cast<std::uint16_t>(part.width()), static_cast<std::uint16_t>(part.height())});
    };
    for (const QRect& area : areas)
        add(area.translated(0, -lift_) & image.rect());
    if (lift_ > 0)
        add(QRect(0, image.height() - lift_, image.width(), lift_));
    if (span.isEmpty())
        return;
    xcb_set_clip_rectangles(connection, XCB_CLIP_ORDERING_UNSORTED, handles_->context, 0, 0,
                            static_cast<std::uint32_t>(changed.size()), changed.data());
    const auto x = static_cast<std::int16_t>(span.x());
    const auto y = static_cast<std::int16_t>(span.y());
    const unsigned int put
        = xcb_shm_put_image(connection, handles_->window, handles_->context, width, height, static_cast<std::uint16_t>(x),
                            static_cast<std::uint16_t>(y + lift_), static_cast<std::uint16_t>(span.width()),
                            static_cast<std::uint16_t>(span.height()), x, y, TrueColourDepth, XCB_IMAGE_FORMAT_Z_PIXMAP,
                            0, handles_->segment, offset)
              .sequence;
    // The next frame is drawn on another image. If no mark since asks after its last put, one
    // goes out now, so that the answer is in by then; it answers for this put as well, so
    // while playing a mark goes out every other frame. A frame that changed nothing shows
    // this image again and needs none: the server's reply would only wake the process.
    if (marks_.Put(index, put))
        SendReadMark();
    xcb_flush(connection);
}

void X11SharedImage::SendReadMark()
{
    // The server answers requests in order: once this one is answered, it has read every put before it.
    if (const std::optional<unsigned int> replaced = marks_.Sent(xcb_get_input_focus(handles_->connection).sequence))
        xcb_discard_reply(handles_->connection, *replaced);  // the new mark says as much, later
}

bool X11SharedImage::WaitUntilRead(int index)
{
    if (marks_.MarkWanted(index)) {
        SendReadMark();
        xcb_flush(handles_->connection);
    }
    const std::optional<unsigned int> mark = marks_.ToAwait(index);
    if (!mark)
        return true;
    std::free(xcb_get_input_focus_reply(handles_->connection, xcb_get_input_focus_cookie_t{*mark}, nullptr));
    marks_.Answered(*mark);
    return true;
}
