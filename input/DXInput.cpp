/*
 * Merges the keyboard and the controller into one set of states. Update rebuilds the set from
 * nothing, so it holds still between updates, and the foreground flag decides whether the devices
 * are asked at all.
 */
#include "input/DXInput.h"

#include "input/Controller.h"

#include <algorithm>

// The 32 buttons fill indices 4 to 35, so the loop in ControllerStates cannot run past the set.
static_assert(IndexOf(InputState::Button1) + ControllerReading::MaxButtons == InputStateCount);

TDXInput::TDXInput() = default;

TDXInput::~TDXInput() = default;

void TDXInput::OpenController()
{
    // A repeated call keeps the controller already open.
    if (!controller_)
        controller_ = std::make_unique<Controller>();
}

void TDXInput::Update()
{
    states_.reset();
    if (!foreground_)
        return;
    states_ = KeyboardStates() | ControllerStates();
}

// The set keeps its last contents until the next Update.
void TDXInput::SetForeground(bool foreground)
{
    foreground_ = foreground;
    if (!foreground_)
        keyboard_.Clear();
}

InputStates TDXInput::KeyboardStates() const
{
    InputStates states;
    for (std::size_t state = 0; state < InputStateCount; ++state) {
        const auto& keys = Assigns[state];
        // Empty key slots hold 0, which IsDown reports as up.
        states[state] = std::any_of(keys.begin(), keys.end(), [this](std::uint32_t key) { return keyboard_.IsDown(key); });
    }
    return states;
}

InputStates TDXInput::ControllerStates()
{
    const ControllerReading reading = controller_ ? controller_->Read() : ControllerReading{};
    InputStates states;
    for (std::size_t button = 0; button < ControllerReading::MaxButtons; ++button)
        states[IndexOf(InputState::Button1) + button] = reading.Buttons[button];
    // The D-pad's left and right steer as the stick does.
    states[IndexOf(InputState::Left)] = reading.X < 0 || reading.DpadLeft;
    // Readings within the dead zone are already 0, so the sign is enough.
    states[IndexOf(InputState::Right)] = reading.X > 0 || reading.DpadRight;
    states[IndexOf(InputState::Up)] = reading.Y < 0;
    states[IndexOf(InputState::Down)] = reading.Y > 0;
    return states;
}
