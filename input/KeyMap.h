#pragma once

#include <Qt>

#include <cstdint>

// Windows virtual-key codes: the key table of the input reader is written in
// them, so every key event is translated to one before it is stored.
namespace VirtualKey {

constexpr std::uint32_t None = 0;
constexpr std::uint32_t Return = 0x0D;
constexpr std::uint32_t Space = 0x20;
constexpr std::uint32_t Left = 0x25;
constexpr std::uint32_t Up = 0x26;
constexpr std::uint32_t Right = 0x27;
constexpr std::uint32_t Down = 0x28;
constexpr std::uint32_t Digit0 = 0x30;
constexpr std::uint32_t A = 0x41;
constexpr std::uint32_t H = 0x48;
constexpr std::uint32_t J = 0x4A;
constexpr std::uint32_t K = 0x4B;
constexpr std::uint32_t L = 0x4C;
constexpr std::uint32_t X = 0x58;
constexpr std::uint32_t Z = 0x5A;
constexpr std::uint32_t Numpad0 = 0x60;
constexpr std::uint32_t Numpad2 = 0x62;
constexpr std::uint32_t Numpad4 = 0x64;
constexpr std::uint32_t Numpad6 = 0x66;
constexpr std::uint32_t Numpad8 = 0x68;
constexpr std::uint32_t F1 = 0x70;
constexpr std::uint32_t F2 = 0x71;

// The keyboard state has one entry per code 0..255; code 0 is never down.
constexpr std::uint32_t Count = 256;

}  // namespace VirtualKey

// The virtual-key code of a Qt key, or VirtualKey::None for a key the game has
// no use for. The numeric keypad is told apart by Qt::KeypadModifier: with
// NumLock on its digits get the keypad codes; with NumLock off its 2, 4, 6 and 8
// arrive as arrow keys and get the arrow codes, as they do on Windows.
std::uint32_t VirtualKeyOf(int key, Qt::KeyboardModifiers modifiers);
