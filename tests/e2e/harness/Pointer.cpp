/*
 * Sends fake mouse input to the X server and waits until the server has processed it before
 * returning.
 */
#include "harness/Pointer.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <thread>

namespace {
constexpr unsigned int LeftButton = 1;
constexpr auto PressGap = std::chrono::milliseconds(15);
}  // namespace

void Pointer::MoveTo(QPoint onScreen)
{
    XTestFakeMotionEvent(display_, DefaultScreen(display_), onScreen.x(), onScreen.y(), CurrentTime);
    XSync(display_, False);
}

void Pointer::Click()
{
    XTestFakeButtonEvent(display_, LeftButton, True, CurrentTime);
    // The press must leave the client's buffer before the sleep; otherwise it could go out
    // together with the release, and the gap between them would be lost.
    XFlush(display_);
    std::this_thread::sleep_for(PressGap);
    XTestFakeButtonEvent(display_, LeftButton, False, CurrentTime);
    XSync(display_, False);
}
