#pragma once

#include "GameState.h"

#include <vector>

// Stands in for the input reader, the bump and the sound list; remembers what the rules asked for.
class FakeWorldLink : public WorldLink {
public:
    Steering Held{};
    bool Sounds = true;
    int SteeringReads = 0;
    int Bumps = 0;
    std::vector<Sound> Played;

    Steering ReadSteering() override
    {
        ++SteeringReads;
        return Held;
    }
    void StartBump() override { ++Bumps; }
    bool SoundsOn() const override { return Sounds; }
    void PlaySound(Sound sound) override { Played.push_back(sound); }
};
