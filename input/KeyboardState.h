#pragma once

#include "input/KeyMap.h"

#include <array>
#include <bitset>
#include <cstdint>

class QKeyEvent;

// The state of the 256 virtual keys, kept up to date from the main window's key
// events and sampled by the input reader at each update.
class KeyboardState {
public:
    // A key press, or a shortcut override, which is all Qt delivers of a key that
    // is a menu shortcut. An auto-repeat sets the key down too: that is how a key
    // held while the window was inactive comes back once it is active again.
    void Press(const QKeyEvent& event);
    // Auto-repeat releases are ignored: the key is still held.
    void Release(const QKeyEvent& event);
    void Clear();

    bool IsDown(std::uint32_t virtualKey) const;

private:
    // X11 and Windows scan codes fit below this; other keys are released by their code alone.
    static constexpr std::uint32_t ScanCodeCount = 512;

    void SetUp(std::uint32_t virtualKey);

    std::bitset<VirtualKey::Count> down_;
    // The code each physical key went down with. A modifier or NumLock changed
    // while the key is held (Shift turns keypad 4 into Left) changes the code its
    // release arrives with, and the key must not stay down.
    std::array<std::uint32_t, ScanCodeCount> pressedAs_{};
};
