/*
 * Translates Qt keys to virtual-key codes: digits, letters and F1 to F12 by their offset in a
 * consecutive run, the few others one by one. A key without a code yields None.
 */
#include "input/KeyMap.h"

namespace {

constexpr int FunctionKeyCount = 12;

bool InRange(int key, int first, int last)
{
    return key >= first && key <= last;
}

// Needs both runs in the same order: F2 is one past F1, giving 0x70 + 1 = 0x71.
std::uint32_t Offset(std::uint32_t base, int key, int first)
{
    return base + static_cast<std::uint32_t>(key - first);
}

}  // namespace

std::uint32_t VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers)
{
    if (InRange(key, Qt::Key_0, Qt::Key_9)) {
        // Qt gives both 4 keys the same key value; the modifier alone separates 0x64 from 0x34.
        const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
        return Offset(keypad ? VirtualKey::Numpad0 : VirtualKey::Digit0, key, Qt::Key_0);
    }
    if (InRange(key, Qt::Key_A, Qt::Key_Z))
        return Offset(VirtualKey::A, key, Qt::Key_A);
    if (InRange(key, Qt::Key_F1, Qt::Key_F1 + FunctionKeyCount - 1))
        return Offset(VirtualKey::F1, key, Qt::Key_F1);

    switch (key) {
    case Qt::Key_Left:
        return VirtualKey::Left;
    case Qt::Key_Up:
        return VirtualKey::Up;
    case Qt::Key_Right:
        return VirtualKey::Right;
    case Qt::Key_Down:
        return VirtualKey::Down;
    case Qt::Key_Space:
        return VirtualKey::Space;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VirtualKey::Return;
    default:
        return VirtualKey::None;
    }
}
