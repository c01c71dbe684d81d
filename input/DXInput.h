#pragma once

#include "input/KeyMap.h"
#include "input/KeyboardState.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>

class Controller;

// The named states the input reader turns its devices into. The game steers by
// Left and Right; the others are read and go unused.
enum class InputState : std::uint8_t {
    Up, Down, Left, Right,
    Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8,
    Button9, Button10, Button11, Button12, Button13, Button14, Button15, Button16,
    Button17, Button18, Button19, Button20, Button21, Button22, Button23, Button24,
    Button25, Button26, Button27, Button28, Button29, Button30, Button31, Button32,
};

constexpr std::size_t InputStateCount = 36;
constexpr std::size_t KeysPerState = 3;

using InputStates = std::bitset<InputStateCount>;
// Per state, in state order, the virtual-key codes that put it in the set; 0 is no key.
using AssignTable = std::array<std::array<std::uint32_t, KeysPerState>, InputStateCount>;

constexpr std::size_t IndexOf(InputState state)
{
    return static_cast<std::size_t>(state);
}

static_assert(IndexOf(InputState::Button32) + 1 == InputStateCount);

// The input reader: the keyboard, fed by the main window's key events, and the
// first attached game controller, sampled together at each Update. While the
// main window is not in the foreground every device reports nothing. A device
// that cannot be opened contributes nothing, without a message; so does the
// controller until OpenController.
class TDXInput {
public:
    // Buttons 3 to 8 and 10 to 32 have no keys.
    static constexpr AssignTable Assigns = {{
        {VirtualKey::K, VirtualKey::Up, VirtualKey::Numpad8},     // Up
        {VirtualKey::J, VirtualKey::Down, VirtualKey::Numpad2},   // Down
        {VirtualKey::H, VirtualKey::Left, VirtualKey::Numpad4},   // Left
        {VirtualKey::L, VirtualKey::Right, VirtualKey::Numpad6},  // Right
        {VirtualKey::Z, VirtualKey::Space, VirtualKey::None},     // Button 1
        {VirtualKey::X, VirtualKey::Return, VirtualKey::None},    // Button 2
        {}, {}, {}, {}, {}, {},
        {VirtualKey::F2, VirtualKey::None, VirtualKey::None},     // Button 9
    }};

    TDXInput();
    ~TDXInput();
    TDXInput(const TDXInput&) = delete;
    TDXInput& operator=(const TDXInput&) = delete;

    // Starts SDL's controller support, which scans the devices: done once the first picture
    // shows, which need not wait for it. A controller held meanwhile reads as held from then on.
    void OpenController();

    // Replaces the set with what the keyboard and the controller report now.
    void Update();
    bool IsActive(InputState state) const { return states_.test(IndexOf(state)); }
    const InputStates& States() const { return states_; }

    // Whether the main window is the active window. Leaving the foreground
    // forgets every key, since their releases go elsewhere.
    void SetForeground(bool foreground);
    bool Foreground() const { return foreground_; }

    KeyboardState& Keyboard() { return keyboard_; }

private:
    InputStates KeyboardStates() const;
    InputStates ControllerStates();

    KeyboardState keyboard_;
    std::unique_ptr<Controller> controller_;
    InputStates states_;
    bool foreground_ = false;
};
