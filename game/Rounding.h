#pragma once

#include <cmath>
#include <cstdint>

// Wherever the game turns a fraction into a whole number, it goes to the nearest
// one and an exact half goes to the even neighbour.

// Whether `quotient`, with `rest` left over from dividing by `divisor`, rounds up.
constexpr bool RoundsUpHalfEven(std::uint64_t quotient, std::uint64_t rest, std::uint64_t divisor)
{
    const std::uint64_t toNext = divisor - rest;  // rest < divisor, so neither side overflows
    return rest > toNext || (rest == toNext && (quotient & 1U) != 0U);
}

constexpr std::uint64_t DivideHalfEven(std::uint64_t numerator, std::uint64_t divisor)
{
    const std::uint64_t quotient = numerator / divisor;
    return quotient + (RoundsUpHalfEven(quotient, numerator % divisor, divisor) ? 1U : 0U);
}

// The current rounding mode is the default one, to nearest with ties to even.
inline std::int32_t RoundHalfEven(double value)
{
    return static_cast<std::int32_t>(std::nearbyint(value));
}
