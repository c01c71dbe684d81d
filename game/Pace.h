#pragma once

#include <cstdint>

struct GameState;

// 100 / fps as the original hardware computed it: the quotient rounded to a
// 64-bit significand first and then to a double. Done in integers so that every
// compiler and platform gives the same bits. 1.0 when no rate is measured yet.
double PaceFactorFor(std::int32_t measuredFps);

// base × factor, formed exactly and rounded to the nearest integer, halves to even.
std::int32_t RoundedStep(std::int32_t base, double factor);

// Rescales Speed, Steer and DogPace for the measured frame rate.
void Recalibrate(GameState& state, std::int32_t measuredFps);
