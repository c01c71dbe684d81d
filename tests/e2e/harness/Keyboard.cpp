/*
 * Turns keysyms into key events on the X server's keyboard through XTest, with single presses,
 * releases and whole taps going through Send.
 */
#include "harness/Keyboard.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <stdexcept>
#include <string>
#include <thread>

namespace {
// A short gap between the events of one tap, as fingers leave.
constexpr auto TapGap = std::chrono::milliseconds(15);
}  // namespace

void Keyboard::Send(KeySym key, bool down)
{
    // This finds a key, not its shift level: XK_A and XK_a give the same key, so a capital needs
    // Shift as a modifier.
    const KeyCode code = XKeysymToKeycode(display_, key);
    if (code == 0)
        throw std::runtime_error("the X server's keyboard has no key for keysym " + std::to_string(key));
    XTestFakeKeyEvent(display_, code, down ? True : False, CurrentTime);
    XFlush(display_);
}

void Keyboard::Down(KeySym key)
{
    Send(key, true);
}

void Keyboard::Up(KeySym key)
{
    Send(key, false);
}

void Keyboard::Tap(KeySym key, std::initializer_list<KeySym> modifiers)
{
    for (KeySym modifier : modifiers)
        Down(modifier);
    Down(key);
    std::this_thread::sleep_for(TapGap);
    Up(key);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        Up(*it);
    // Send only flushes; this waits until the server has processed the tap.
    XSync(display_, False);
}
