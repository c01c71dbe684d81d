#pragma once

#include <array>
#include <cstddef>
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

// The directions the player holds in this frame.
struct Steering {
    bool Left = false;
    bool Right = false;
};

inline constexpr std::size_t DogCount = 2;
inline constexpr std::size_t PostCount = 8;
inline constexpr std::size_t DashCount = 5;

// What one step of the world ran over, for the caller to turn into the bump and the sounds:
// the dogs in dog order, then the dropping.
struct StepOutcome {
    std::array<bool, DogCount> DogsHit{};
    bool DroppingHit = false;
    bool operator==(const StepOutcome&) const = default;
};

// The whole game world. A default-constructed state holds the values the main
// window gives it when it is created; positions stay 0 until the first reset.
struct GameState {
    std::int32_t BikeX = 250;
    std::array<TPost, PostCount> Posts{};
    std::array<std::int32_t, DashCount> Dashes{};
    std::array<TDog, DogCount> Dogs{};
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

// The first half of the posts stand on the left road edge, the rest on the right.
constexpr bool IsLeftPost(std::size_t index)
{
    return index < PostCount / 2;
}

void ResetScene(GameState& state, Random& random);
void NewGame(GameState& state, Random& random);
void TogglePause(GameState& state);
StepOutcome StepWorld(GameState& state, Random& random, Steering steering);
