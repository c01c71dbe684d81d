#pragma once

#include "harness/XTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// What a window manager and a player see of a window, read from the X server.

std::string WindowName(Display* display, Window window);  // _NET_WM_NAME, UTF-8
std::optional<pid_t> WindowPid(Display* display, Window window);
// The windows openbox manages, oldest first.
std::vector<Window> ManagedWindows(Display* display);
// Every window straight under the root, managed or not, bottom of the stack first.
std::vector<Window> TopLevelWindows(Display* display);
bool Viewable(Display* display, Window window);
bool Minimised(Display* display, Window window);
// The window's inside, in screen coordinates.
QRect ClientRect(Display* display, Window window);
// The window with the decoration openbox draws around it.
QRect FrameRect(Display* display, Window window);

struct SizeHints {
    std::optional<QSize> minimum;
    std::optional<QSize> maximum;
};
SizeHints NormalHints(Display* display, Window window);
// The _NET_WM_ALLOWED_ACTIONS openbox gives the window, by name.
std::vector<std::string> AllowedActions(Display* display, Window window);

Window FocusedWindow(Display* display);
// Asks the window manager to activate (and if need be restore) the window, as a pager would.
void Activate(Display* display, Window window);
void Minimise(Display* display, Window window);
// Asks the window manager to move the window's frame, as a player dragging its title bar would.
void MoveFrame(Display* display, Window window, QPoint topLeft);
// What the window manager sends when the close button is clicked.
void SendDeleteWindow(Display* display, Window window);

// The pixels on screen inside `area` of the window, as a player sees them
// (anything lying over the window shows too).
QImage Grab(Display* display, Window window, const QRect& area);

// The whole screen as a player sees it: where a compositing manager runs (KWin, mutter),
// what it paints, which the windows themselves no longer show on the root.
QImage GrabScreen(Display* display);

// A plain window of another X client, for taking the focus away from the game.
class OtherWindow {
public:
    OtherWindow(Display* display, const QRect& where);
    ~OtherWindow();
    OtherWindow(const OtherWindow&) = delete;
    OtherWindow& operator=(const OtherWindow&) = delete;
    Window Id() const { return window_; }

private:
    Display* display_;
    Window window_;
};
