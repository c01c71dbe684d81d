/*
 * Generates the draws from one 64-bit state: each step advances it linearly and scrambles the old
 * value into 32 bits, which the call operator scales to its range. Equal seeds give equal
 * sequences.
 */
#include "game/Random.h"

#include <chrono>

namespace {
constexpr std::uint64_t Multiplier = 6364136223846793005ULL;
constexpr std::uint64_t Increment = 1442695040888963407ULL;
}  // namespace

std::uint64_t Random::TimeOfDayMs()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

Random::Random(SeedClock seedClock) : seedClock_(std::move(seedClock))
{
    Reseed();
}

void Random::Seed(std::uint64_t seed)
{
    // From a zero state the first step leaves just Increment; the second mixes the added seed in
    // before any draw.
    state_ = 0;
    Next();
    state_ += seed;
    Next();
}

std::uint32_t Random::Next()
{
    const std::uint64_t old = state_;
    state_ = old * Multiplier + Increment;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto rotation = static_cast<std::uint32_t>(old >> 59U);
    // The mask turns a left shift of 32, undefined when the rotation is 0, into a shift of 0.
    return (xorShifted >> rotation) | (xorShifted << ((32U - rotation) & 31U));
}

std::int32_t Random::operator()(std::int32_t n)
{
    const std::uint32_t draw = Next();
    if (n <= 1)
        return 0;
    // Lemire's multiply-and-shift with rejection, so every value is equally likely.
    const auto range = static_cast<std::uint32_t>(n);
    std::uint64_t product = std::uint64_t{draw} * range;
    auto low = static_cast<std::uint32_t>(product);
    if (low < range) {
        // This is 2^32 mod range. For a range of 6 it is 4, so low halves of 0 to 3 are drawn
        // again.
        const std::uint32_t threshold = (0U - range) % range;
        while (low < threshold) {
            product = std::uint64_t{Next()} * range;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<std::int32_t>(product >> 32U);
}
