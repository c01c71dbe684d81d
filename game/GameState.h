#pragma once

#include <array>
#include <cstdint>

class Random;

// A dog wandering down the road; its position is the top-left corner of its picture.
struct TDog {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool Hit = false;  // run over on this pass down the road
};

// A road-side post: where it starts and how far it has slid along the road edge.
struct TPost {
    std::int32_t BaseX = 0;
    std::int32_t BaseY = 0;
    std::int32_t Dist = 0;
};

enum class Sound : int { Dropping = 0, Dog = 1 };

struct Steering {
    bool Left = false;
    bool Right = false;
};

// What a step of the world needs from outside the rules: the input reader,
// the bump, the sounds flag and the sound list.
class WorldLink {
public:
    virtual Steering ReadSteering() = 0;  // refreshes the reader, then reports Left and Right
    virtual void StartBump() = 0;
    virtual bool SoundsOn() const = 0;
    virtual void PlaySound(Sound sound) = 0;

protected:
    ~WorldLink() = default;
};

// The whole game world. A default-constructed state holds the values the main
// window gives it when it is created; positions stay 0 until the first reset.
struct GameState {
    std::int32_t BikeX = 250;
    std::array<TPost, 8> Posts{};
    std::array<std::int32_t, 5> Dashes{};
    std::array<TDog, 2> Dogs{};
    bool Paused = true;
    std::int32_t Score = 0;
    std::int32_t DogJitter = 15;
    std::int32_t DogPaceBase = 7;
    std::int32_t DogPace = 7;
    std::int32_t SteerBase = 5;
    std::int32_t Steer = 5;
    std::int32_t SpeedBase = 2;
    std::int32_t Speed = 2;
    double PaceFactor = 1.0;
    std::int32_t DroppingX = 0;
    std::int32_t DroppingY = 0;
    bool DroppingHit = false;
};

// Handlebars are always drawn at this height; the hit tests depend on it.
inline constexpr std::int32_t HandlebarsY = 410;

void ResetScene(GameState& state, Random& random);
void NewGame(GameState& state, Random& random);
void TogglePause(GameState& state);
void StepWorld(GameState& state, Random& random, WorldLink& link);
