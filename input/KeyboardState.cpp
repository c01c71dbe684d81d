/*
 * Tracks which virtual keys are down, and by scan code what each physical key was pressed as,
 * because modifiers can change a key's code while it is held.
 */
#include "input/KeyboardState.h"

#include <QKeyEvent>

namespace {

std::uint32_t VirtualKeyOf(const QKeyEvent& event)
{
    return VirtualKeyOf(event.key(), event.modifiers());
}

}  // namespace

void KeyboardState::Press(const QKeyEvent& event)
{
    const std::uint32_t virtualKey = VirtualKeyOf(event);
    const std::uint32_t scanCode = event.nativeScanCode();
    if (scanCode != 0 && scanCode < ScanCodeCount) {
        // If NumLock changes while keypad 4 is held, a repeat may arrive as Left; Numpad4 must
        // then go up or it would stick.
        if (pressedAs_[scanCode] != virtualKey)
            SetUp(pressedAs_[scanCode]);
        pressedAs_[scanCode] = virtualKey;
    }
    if (virtualKey != VirtualKey::None)
        down_.set(virtualKey);
}

void KeyboardState::Release(const QKeyEvent& event)
{
    // An auto-repeat release comes while the key is still held.
    if (event.isAutoRepeat())
        return;
    SetUp(VirtualKeyOf(event));
    const std::uint32_t scanCode = event.nativeScanCode();
    if (scanCode != 0 && scanCode < ScanCodeCount) {
        SetUp(pressedAs_[scanCode]);
        pressedAs_[scanCode] = VirtualKey::None;
    }
}

void KeyboardState::Clear()
{
    down_.reset();
    pressedAs_.fill(VirtualKey::None);
}

bool KeyboardState::IsDown(std::uint32_t virtualKey) const
{
    // The range is checked first, since the bitset's test throws beyond its size.
    return virtualKey != VirtualKey::None && virtualKey < VirtualKey::Count && down_.test(virtualKey);
}

void KeyboardState::SetUp(std::uint32_t virtualKey)
{
    if (virtualKey < VirtualKey::Count)
        down_.reset(virtualKey);
}
