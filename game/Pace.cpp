#include "game/Pace.h"

#include "game/GameState.h"
#include "game/Rounding.h"

#include <cmath>

namespace {

constexpr std::uint64_t PaceNumerator = 100;  // the steps are tuned for 100 frames per second
constexpr int ExtendedBits = 64;
constexpr int DoubleBits = 53;

}  // namespace

double PaceFactorFor(std::int32_t measuredFps)
{
    if (measuredFps <= 0)
        return 1.0;
    std::uint64_t divisor = static_cast<std::uint64_t>(measuredFps);
    std::uint64_t remainder = PaceNumerator;
    int exponent = 0;  // the quotient is remainder / divisor × 2^exponent
    while (remainder < divisor) {
        remainder <<= 1U;
        --exponent;
    }
    while (remainder >= divisor << 1U) {
        divisor <<= 1U;
        ++exponent;
    }
    // Long division: 64 quotient bits, the first of them 1.
    std::uint64_t significand = 0;
    for (int bit = 0; bit < ExtendedBits; ++bit) {
        significand <<= 1U;
        if (remainder >= divisor) {
            remainder -= divisor;
            significand |= 1U;
        }
        remainder <<= 1U;
    }
    // Round to 64 bits; `remainder` has been doubled once more than what is left.
    if (RoundsUpHalfEven(significand, remainder / 2, divisor)) {
        ++significand;
        if (significand == 0) {
            significand = std::uint64_t{1} << 63U;
            ++exponent;
        }
    }
    // Then to a double's 53 bits; rounding up may carry into a 54th.
    constexpr int Dropped = ExtendedBits - DoubleBits;
    std::uint64_t rounded = DivideHalfEven(significand, std::uint64_t{1} << Dropped);
    if (rounded == std::uint64_t{1} << DoubleBits) {
        rounded >>= 1U;
        ++exponent;
    }
    return std::ldexp(static_cast<double>(rounded), exponent - (DoubleBits - 1));
}

std::int32_t RoundedStep(std::int32_t base, double factor)
{
    int exponent = 0;
    const double fraction = std::frexp(factor, &exponent);  // factor = fraction × 2^exponent
    const auto significand = static_cast<std::int64_t>(std::ldexp(fraction, DoubleBits));
    exponent -= DoubleBits;
    // base is a small step and the factor at most 100, so the product fits 64 bits.
    const std::int64_t product = std::int64_t{base} * significand;
    if (exponent >= 0)
        return static_cast<std::int32_t>(product << exponent);
    const int shift = -exponent;
    if (shift >= 63)
        return 0;
    const bool negative = product < 0;
    const std::uint64_t magnitude = static_cast<std::uint64_t>(negative ? -product : product);
    const auto result = static_cast<std::int64_t>(DivideHalfEven(magnitude, std::uint64_t{1} << shift));
    return static_cast<std::int32_t>(negative ? -result : result);
}

void Recalibrate(GameState& state, std::int32_t measuredFps)
{
    state.PaceFactor = PaceFactorFor(measuredFps);
    state.Speed = RoundedStep(state.SpeedBase, state.PaceFactor);
    state.Steer = RoundedStep(state.SteerBase, state.PaceFactor);
    state.DogPace = RoundedStep(state.DogPaceBase, state.PaceFactor);
}
