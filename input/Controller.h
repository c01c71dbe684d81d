#pragma once

#include <SDL.h>

#include <bitset>
#include <cstdint>
#include <memory>

// What the game controller reports at one moment: its X and Y axes, each 0
// within the dead zone and up to plus or minus AxisRange beyond it, its buttons,
// and whether its D-pad is pressed to the left or to the right.
struct ControllerReading {
    static constexpr std::size_t MaxButtons = 32;
    static constexpr std::int32_t AxisRange = 1000;

    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::bitset<MaxButtons> Buttons;
    bool DpadLeft = false;
    bool DpadRight = false;
};

// The first attached game controller, through SDL. A controller SDL has a
// mapping for is read as a game controller (its buttons in SDL's order, the
// D-pad among them, and its left stick as X and Y), any other as a raw joystick
// (button indices, axes 0 and 1, hat 0 as the D-pad). SDL finds mappings in its
// own list and in the ones a player gives it (SDL_GAMECONTROLLERCONFIG_FILE).
// A controller pulled out while the game runs is dropped at the next reading, one
// plugged in within a few. When SDL cannot start, or nothing is attached, the readings
// are all released and centred.
class Controller {
public:
    // Percent of the travel from the centre to either end that reads as centred.
    static constexpr std::int32_t DeadZonePercent = 50;

    Controller();
    ~Controller();
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    ControllerReading Read();

private:
    struct GameControllerClose {
        void operator()(SDL_GameController* controller) const { SDL_GameControllerClose(controller); }
    };
    struct JoystickClose {
        void operator()(SDL_Joystick* joystick) const { SDL_JoystickClose(joystick); }
    };

    bool Opened() const { return pad_ || stick_; }
    void DropUnplugged();
    void TakeUpFirst();
    ControllerReading ReadPad() const;
    ControllerReading ReadStick() const;

    // At 60 frames a second, a controller plugged in is taken up within some 130 ms.
    static constexpr int ReadingsBetweenLooks = 8;

    bool started_ = false;
    int readingsUnlooked_ = 0;
    std::unique_ptr<SDL_GameController, GameControllerClose> pad_;
    std::unique_ptr<SDL_Joystick, JoystickClose> stick_;
    // A device that would not open is not tried again every frame.
    SDL_JoystickID refused_ = -1;
};
