#include "input/Controller.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int32_t Percent = 100;
constexpr int FirstDevice = 0;
constexpr int AxisX = 0;
constexpr int AxisY = 1;
constexpr int DpadHat = 0;

static_assert(Controller::DeadZonePercent >= 0 && Controller::DeadZonePercent <= Percent);

// The position from the centre: 0 within the dead zone, beyond it the rest of the
// travel on that side mapped onto 1..AxisRange, so that any push past the dead
// zone counts.
std::int32_t AxisPosition(Sint16 raw)
{
    const std::int32_t travel = raw < 0 ? -std::int32_t{SDL_JOYSTICK_AXIS_MIN} : std::int32_t{SDL_JOYSTICK_AXIS_MAX};
    const std::int32_t distance = std::abs(std::int32_t{raw});
    const std::int32_t deadZone = travel * Controller::DeadZonePercent / Percent;
    if (distance <= deadZone)
        return 0;
    const std::int32_t beyond = distance - deadZone;
    const std::int32_t rest = travel - deadZone;
    const std::int32_t position = (beyond * ControllerReading::AxisRange + rest - 1) / rest;
    return raw < 0 ? -position : position;
}

}  // namespace

Controller::Controller()
{
    // SDL would otherwise take over SIGINT and SIGTERM, and Ctrl+C would no longer end the game.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The input reader itself ignores the controller while the game is in the background.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started_)
        return;
    // The controller is polled; nobody takes its events off SDL's queue.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    TakeUpFirst();
}

Controller::~Controller()
{
    pad_.reset();
    stick_.reset();
    if (started_)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

ControllerReading Controller::Read()
{
    if (!started_)
        return {};
    // An open controller is read anew each time. Without one, SDL is asked whether one was
    // plugged in (a question to the system) only every few readings.
    if (Opened() || ++readingsUnlooked_ >= ReadingsBetweenLooks) {
        SDL_JoystickUpdate();
        readingsUnlooked_ = 0;
    }
    DropUnplugged();
    // SDL reads a controller's state as it opens it.
    if (!Opened())
        TakeUpFirst();
    if (pad_)
        return ReadPad();
    if (stick_)
        return ReadStick();
    return {};
}

void Controller::DropUnplugged()
{
    if (pad_ && SDL_GameControllerGetAttached(pad_.get()) == SDL_FALSE)
        pad_.reset();
    if (stick_ && SDL_JoystickGetAttached(stick_.get()) == SDL_FALSE)
        stick_.reset();
}

void Controller::TakeUpFirst()
{
    if (SDL_NumJoysticks() <= FirstDevice)
        return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(FirstDevice);
    if (id == refused_)
        return;
    if (SDL_IsGameController(FirstDevice) == SDL_TRUE)
        pad_.reset(SDL_GameControllerOpen(FirstDevice));
    if (!pad_)
        stick_.reset(SDL_JoystickOpen(FirstDevice));
    if (!Opened())
        refused_ = id;
}

ControllerReading Controller::ReadPad() const
{
    ControllerReading reading;
    reading.X = AxisPosition(SDL_GameControllerGetAxis(pad_.get(), SDL_CONTROLLER_AXIS_LEFTX));
    reading.Y = AxisPosition(SDL_GameControllerGetAxis(pad_.get(), SDL_CONTROLLER_AXIS_LEFTY));
    const int buttons = std::min<int>(SDL_CONTROLLER_BUTTON_MAX, ControllerReading::MaxButtons);
    for (int button = 0; button < buttons; ++button)
        reading.Buttons[static_cast<std::size_t>(button)]
            = SDL_GameControllerGetButton(pad_.get(), static_cast<SDL_GameControllerButton>(button)) != 0;
    reading.DpadLeft = SDL_GameControllerGetButton(pad_.get(), SDL_CONTROLLER_BUTTON_DPAD_LEFT) != 0;
    reading.DpadRight = SDL_GameControllerGetButton(pad_.get(), SDL_CONTROLLER_BUTTON_DPAD_RIGHT) != 0;
    return reading;
}

ControllerReading Controller::ReadStick() const
{
    ControllerReading reading;
    const int axes = SDL_JoystickNumAxes(stick_.get());
    if (axes > AxisX)
        reading.X = AxisPosition(SDL_JoystickGetAxis(stick_.get(), AxisX));
    if (axes > AxisY)
        reading.Y = AxisPosition(SDL_JoystickGetAxis(stick_.get(), AxisY));
    const int buttons = std::min<int>(SDL_JoystickNumButtons(stick_.get()), ControllerReading::MaxButtons);
    for (int button = 0; button < buttons; ++button)
        reading.Buttons[static_cast<std::size_t>(button)] = SDL_JoystickGetButton(stick_.get(), button) != 0;
    if (SDL_JoystickNumHats(stick_.get()) > DpadHat) {
        const Uint8 hat = SDL_JoystickGetHat(stick_.get(), DpadHat);
        reading.DpadLeft = (hat & SDL_HAT_LEFT) != 0;
        reading.DpadRight = (hat & SDL_HAT_RIGHT) != 0;
    }
    return reading;
}
