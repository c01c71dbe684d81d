#include "game/GameState.h"
#include "game/Pace.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

struct Steps {
    std::int32_t speed, steer, dogPace;
    bool operator==(const Steps&) const = default;
};

Steps StepsAt(std::int32_t fps)
{
    GameState state;
    Recalibrate(state, fps);
    return {state.Speed, state.Steer, state.DogPace};
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;  // exact reference arithmetic

// Rounds n / d × 2^shift to an integer, halves to even, in exact arithmetic.
Wide RoundQuotient(Wide n, Wide d)
{
    Wide q = n / d;
    const Wide twiceRest = (n % d) * 2;
    if (twiceRest > d || (twiceRest == d && (q & 1U) != 0U))
        ++q;
    return q;
}

// The reference: 100/fps rounded to 64 significant bits, then to 53, with
// nothing but exact integer arithmetic, and the factor as a fraction sig / 2^k.
struct Fraction {
    Wide significand;
    int shift;
};

Fraction ReferenceFactor(std::int32_t fps)
{
    int shift = 0;  // choose shift so the 64-bit significand has its top bit set
    while ((Wide{100} << shift) / static_cast<Wide>(fps) < (Wide{1} << 63))
        ++shift;
    while ((Wide{100} << shift) / static_cast<Wide>(fps) >= (Wide{1} << 64))
        --shift;
    Wide sig64 = RoundQuotient(Wide{100} << shift, static_cast<Wide>(fps));
    Wide sig53 = RoundQuotient(sig64, Wide{1} << 11);
    return {sig53, shift - 11};
}

std::int32_t ReferenceStep(std::int32_t base, const Fraction& factor)
{
    return static_cast<std::int32_t>(RoundQuotient(factor.significand * static_cast<Wide>(base), Wide{1} << factor.shift));
}
#endif

}  // namespace

TEST(Pace, TableOfRates)
{
    struct Case {
        std::int32_t fps;
        double factor;
        Steps steps;
    };
    const Case cases[] = {
        {0, 1.0, {2, 5, 7}},          {40, 2.5, {5, 12, 18}},     {56, 100.0 / 56, {4, 9, 13}},
        {60, 100.0 / 60, {3, 8, 12}}, {75, 100.0 / 75, {3, 7, 9}}, {85, 100.0 / 85, {2, 6, 8}},
        {100, 1.0, {2, 5, 7}},        {120, 100.0 / 120, {2, 4, 6}}, {200, 0.5, {1, 2, 4}},
        {280, 100.0 / 280, {1, 2, 3}}, {400, 0.25, {0, 1, 2}},    {1000, 0.1, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StepsAt(c.fps), c.steps) << c.fps << " fps";
        EXPECT_NEAR(PaceFactorFor(c.fps), c.factor, 1e-15) << c.fps << " fps";
    }
}

TEST(Pace, ThresholdsWhereStepsReachZeroOrOne)
{
    EXPECT_EQ(StepsAt(399).speed, 1);
    EXPECT_EQ(StepsAt(400).speed, 0);
    EXPECT_EQ(StepsAt(280).dogPace, 3);
    EXPECT_EQ(StepsAt(281).dogPace, 2);
    EXPECT_EQ(StepsAt(466).dogPace, 2);
    EXPECT_EQ(StepsAt(467).dogPace, 1);
    EXPECT_EQ(StepsAt(1000).steer, 1);
    EXPECT_EQ(StepsAt(1001).steer, 0);
}

// The pace timer measures again every half second, often at the same rate: each time the
// steps come from the base steps afresh, never from the steps already scaled.
TEST(Pace, RecalibratingAgainAtTheSameRateChangesNothing)
{
    for (std::int32_t fps : {0, 40, 56, 60, 75, 144, 400}) {
        GameState state;
        Recalibrate(state, fps);
        const Steps once{state.Speed, state.Steer, state.DogPace};
        const double factor = state.PaceFactor;
        Recalibrate(state, fps);
        EXPECT_EQ((Steps{state.Speed, state.Steer, state.DogPace}), once) << fps << " fps";
        EXPECT_EQ(state.PaceFactor, factor) << fps << " fps";
    }
}

#if defined(__SIZEOF_INT128__)
TEST(Pace, EveryRateUpTo2000MatchesExactArithmetic)
{
    for (std::int32_t fps = 1; fps <= 2000; ++fps) {
        const Fraction reference = ReferenceFactor(fps);
        const double factor = PaceFactorFor(fps);
        ASSERT_EQ(factor, std::ldexp(static_cast<double>(reference.significand), -reference.shift)) << fps;
        GameState state;
        Recalibrate(state, fps);
        ASSERT_EQ(state.Speed, ReferenceStep(2, reference)) << fps;
        ASSERT_EQ(state.Steer, ReferenceStep(5, reference)) << fps;
        ASSERT_EQ(state.DogPace, ReferenceStep(7, reference)) << fps;
    }
}
#endif

#if LDBL_MANT_DIG == 64
TEST(Pace, AgreesWithExtendedPrecisionHardware)
{
    for (std::int32_t fps = 1; fps <= 2000; ++fps) {
        const volatile long double quotient = 100.0L / fps;
        ASSERT_EQ(PaceFactorFor(fps), static_cast<double>(quotient)) << fps;
    }
}
#endif
