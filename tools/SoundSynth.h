#pragma once

#include <cstdint>
#include <vector>

// The game's two recordings, synthesised. Each result is a complete RIFF WAVE image
// (one "fmt " chunk, one "data" chunk) and is the same, byte for byte, on every platform.

// The dog dropping: an unvoiced "pssht", mono, 22050 Hz, 8-bit unsigned, 3431 samples.
std::vector<std::uint8_t> MakeDroppingWav();

// The dog: a hard-limited voiced yelp "kaiii", stereo, 44100 Hz, 16-bit, 38100 frames.
std::vector<std::uint8_t> MakeDogWav();
