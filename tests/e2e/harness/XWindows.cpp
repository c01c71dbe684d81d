/*
 * Answers questions about windows by reading their properties and attributes, asks the window
 * manager or a client to act by sending messages, and copies pixels into images. The property
 * readers share ReadProperty, which gives an empty result for a missing property, one of another
 * type or a window that is gone, so they need no error path. Requests to act are flushed but not
 * waited for: a caller that needs their effect must wait for it.
 */
#include "harness/XWindows.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <memory>
#include <stdexcept>

namespace {

// EWMH: a request from a pager, which the window manager always honours.
constexpr long SourcePager = 2;

struct XFreeDeleter {
    void operator()(void* data) const
    {
        if (data != nullptr)
            XFree(data);
    }
};

// One property of a window as raw items of 8, 16 or 32 bits (32-bit items come as longs).
struct Property {
    std::unique_ptr<unsigned char, XFreeDeleter> data;
    unsigned long items = 0;
    int format = 0;
};

// Relies on an X error handler that returns, such as XServer's, for a window that is gone.
// MaxLength counts 32-bit units, so up to 4 MiB is read.
Property ReadProperty(Display* display, Window window, const char* name, Atom type)
{
    Property property;
    Atom actualType = None;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    constexpr long MaxLength = 1L << 20;
    const Atom atom = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, atom, 0, MaxLength, False, type, &actualType, &property.format,
                           &property.items, &after, &data)
        == Success)
        property.data.reset(data);
    // Xlib reports None for a missing property and the real type, with no items, for one of
    // another type; both become the same empty Property, which owns no memory.
    if (actualType != type)
        property = Property{};
    return property;
}

// XDestroyImage is a macro, so it cannot serve as a deleter itself.
struct XImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};

// Sends the window manager a request about the window: the event goes to the root, where the
// manager has selected the redirect mask. A client message holds five longs, so data may have no
// more; those not given stay zero.
void SendRootMessage(Display* display, Window window, const char* type, std::initializer_list<long> data)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    std::copy(data.begin(), data.end(), event.xclient.data.l);
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

int ChannelShift(unsigned long mask)
{
    // A mask of 0xff0000 gives 16 and 0xff gives 0. An empty mask needs its own case, since
    // countr_zero would return the full width of the type, too far to shift by.
    return mask == 0 ? 0 : std::countr_zero(mask);
}

}  // namespace

std::string WindowName(Display* display, Window window)
{
    const Property name = ReadProperty(display, window, "_NET_WM_NAME", XInternAtom(display, "UTF8_STRING", False));
    if (!name.data || name.format != 8)
        return {};
    return {reinterpret_cast<const char*>(name.data.get()), name.items};
}

std::optional<pid_t> WindowPid(Display* display, Window window)
{
    const Property pid = ReadProperty(display, window, "_NET_WM_PID", XA_CARDINAL);
    if (!pid.data || pid.items == 0)
        return std::nullopt;
    // Xlib hands over 32-bit items as longs, which take 64 bits each on a 64-bit Linux, so the
    // array must be read as long and then narrowed.
    return static_cast<pid_t>(reinterpret_cast<const long*>(pid.data.get())[0]);
}

std::vector<Window> ManagedWindows(Display* display)
{
    const Property list = ReadProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW);
    std::vector<Window> windows;
    const auto* ids = reinterpret_cast<const long*>(list.data.get());
    for (unsigned long i = 0; i < list.items; ++i)
        windows.push_back(static_cast<Window>(ids[i]));
    return windows;
}

std::vector<Window> TopLevelWindows(Display* display)
{
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> windows;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return windows;
    const std::unique_ptr<Window, XFreeDeleter> owned(children);
    windows.assign(children, children + count);
    return windows;
}

bool Viewable(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

bool Minimised(Display* display, Window window)
{
    // A compositing window manager may keep a minimised window mapped; its state tells.
    const Property state = ReadProperty(display, window, "WM_STATE", XInternAtom(display, "WM_STATE", False));
    return state.items > 0 && state.format == 32 && reinterpret_cast<const long*>(state.data.get())[0] == IconicState;
}

QRect ClientRect(Display* display, Window window)
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return {};
    int x = 0;
    int y = 0;
    Window child = None;
    // The attributes' own x and y are relative to the parent, which may be the frame, so the
    // inside's corner is translated to the root instead.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

QRect FrameRect(Display* display, Window window)
{
    const QRect client = ClientRect(display, window);
    const Property extents = ReadProperty(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (!extents.data || extents.items != 4)
        return client;
    // The order is left, right, top, bottom. A client at (100, 120) of 800x600 with extents 1, 1,
    // 20, 5 gives a frame at (99, 100) of 802x625.
    const auto* e = reinterpret_cast<const long*>(extents.data.get());
    const int left = static_cast<int>(e[0]);
    const int right = static_cast<int>(e[1]);
    const int top = static_cast<int>(e[2]);
    const int bottom = static_cast<int>(e[3]);
    return client.adjusted(-left, -top, right, bottom);
}

SizeHints NormalHints(Display* display, Window window)
{
    XSizeHints hints{};
    long supplied = 0;
    SizeHints result;
    if (XGetWMNormalHints(display, window, &hints, &supplied) == 0)
        return result;
    // Only sizes the flags mark as set are taken; the others stay empty rather than becoming 0x0.
    if ((hints.flags & PMinSize) != 0)
        result.minimum = QSize(hints.min_width, hints.min_height);
    if ((hints.flags & PMaxSize) != 0)
        result.maximum = QSize(hints.max_width, hints.max_height);
    return result;
}

std::vector<std::string> AllowedActions(Display* display, Window window)
{
    const Property actions = ReadProperty(display, window, "_NET_WM_ALLOWED_ACTIONS", XA_ATOM);
    std::vector<std::string> names;
    const auto* atoms = reinterpret_cast<const long*>(actions.data.get());
    for (unsigned long i = 0; i < actions.items; ++i) {
        std::unique_ptr<char, XFreeDeleter> name(XGetAtomName(display, static_cast<Atom>(atoms[i])));
        if (name)
            names.emplace_back(name.get());
    }
    return names;
}

Window FocusedWindow(Display* display)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus;
}

void Activate(Display* display, Window window)
{
    SendRootMessage(display, window, "_NET_ACTIVE_WINDOW", {SourcePager, CurrentTime});
}

void MoveFrame(Display* display, Window window, QPoint topLeft)
{
    // The frame's corner goes where asked; only x and y are given, from a pager.
    constexpr long NorthWest = 1;
    constexpr long XAndY = (1L << 8) | (1L << 9);
    constexpr long FromPager = SourcePager << 12;
    // The first long packs gravity, the fields given and the source: 1 | 0x300 | 0x2000 is 0x2301.
    // Width and height are left out and their bits clear, so the size stays.
    SendRootMessage(display, window, "_NET_MOVERESIZE_WINDOW", {NorthWest | XAndY | FromPager, topLeft.x(), topLeft.y()});
}

void Minimise(Display* display, Window window)
{
    XIconifyWindow(display, window, DefaultScreen(display));
    XFlush(display);
}

// Goes to the window itself with an empty event mask, which X delivers to the client that created
// it. That client decides what to do; nothing is destroyed here.
void SendDeleteWindow(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

QImage Grab(Display* display, Window window, const QRect& area)
{
    // The area is relative to the window and must lie inside it and on screen, with the window
    // viewable; otherwise X refuses and the image is null.
    std::unique_ptr<XImage, XImageDeleter> image(XGetImage(display, window, area.x(), area.y(),
                                                           static_cast<unsigned>(area.width()),
                                                           static_cast<unsigned>(area.height()), AllPlanes, ZPixmap));
    if (!image)
        throw std::runtime_error("cannot read the window's pixels");
    QImage picture(area.size(), QImage::Format_RGB32);
    const int redShift = ChannelShift(image->red_mask);
    const int greenShift = ChannelShift(image->green_mask);
    const int blueShift = ChannelShift(image->blue_mask);
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const unsigned long pixel = XGetPixel(image.get(), x, y);
            // With masks 0xff0000, 0xff00 and 0xff, the pixel 0x336699 gives 51, 102 and 153. The
            // shifts assume nothing about channel order, but qRgb expects eight bits per channel.
            line[x] = qRgb(static_cast<int>((pixel & image->red_mask) >> redShift),
                           static_cast<int>((pixel & image->green_mask) >> greenShift),
                           static_cast<int>((pixel & image->blue_mask) >> blueShift));
        }
    }
    return picture;
}

QImage GrabScreen(Display* display)
{
    const Window root = DefaultRootWindow(display);
    const QRect screen(0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display)));
    const Atom compositing = XInternAtom(display, "_NET_WM_CM_S0", False);
    if (XGetSelectionOwner(display, compositing) == None)
        return Grab(display, root, screen);
    // The compositor has the overlay already; asking for it only lends it to us.
    const Window overlay = XCompositeGetOverlayWindow(display, root);
    QImage shown = Grab(display, overlay, screen);
    XCompositeReleaseOverlayWindow(display, root);
    return shown;
}

OtherWindow::OtherWindow(Display* display, const QRect& where) : display_(display)
{
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), where.x(), where.y(),
                                  static_cast<unsigned>(where.width()), static_cast<unsigned>(where.height()), 0,
                                  BlackPixel(display, screen), WhitePixel(display, screen));
    // Placed where asked, not where openbox would like.
    XSizeHints hints{};
    // Marks place and size as the user's choice. The hints must be set before the window is
    // mapped, as the window manager reads them when it takes the window on.
    hints.flags = USPosition | USSize;
    hints.x = where.x();
    hints.y = where.y();
    hints.width = where.width();
    hints.height = where.height();
    XSetWMNormalHints(display, window_, &hints);
    XStoreName(display, window_, "another program");
    XMapWindow(display, window_);
    XFlush(display);
}

OtherWindow::~OtherWindow()
{
    // The connection is borrowed, so it must outlive this object. Without the flush the request
    // could sit in Xlib's buffer and the window stay on screen.
    XDestroyWindow(display_, window_);
    XFlush(display_);
}
