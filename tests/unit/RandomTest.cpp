/*
 * Checks the range, the spread and the seeding of the random generator. The clock it seeds from is
 * passed in as a callable, so generators given the same moment can be compared draw by draw.
 */
#include "game/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

std::vector<std::int32_t> Draws(Random& random, std::int32_t n, int count)
{
    std::vector<std::int32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(random(n));
    return values;
}

}  // namespace

TEST(Random, EmptyAndSingleRangesGiveZeroButStillAdvance)
{
    Random a([] { return 42U; });
    Random b([] { return 42U; });
    EXPECT_EQ(a(0), 0);
    EXPECT_EQ(a(1), 0);
    EXPECT_EQ(a(-5), 0);
    b(100);
    b(100);
    b(100);
    // Both generators have made three draws by now, so their fourth agrees only if the ranges 0, 1
    // and -5 each used up as much of the sequence as a range of 100.
    EXPECT_EQ(a(1000000), b(1000000));
}

TEST(Random, DrawsAreUniformOverTheRange)
{
    Random random([] { return 7U; });
    constexpr int Range = 15;
    constexpr int Count = 150000;
    std::array<int, Range> seen{};
    for (std::int32_t value : Draws(random, Range, Count)) {
        ASSERT_GE(value, 0);
        ASSERT_LT(value, Range);
        ++seen[static_cast<std::size_t>(value)];
    }
    // Chi-square with 14 degrees of freedom; 36.1 is its 0.1 % tail.
    const double expected = static_cast<double>(Count) / Range;
    double chiSquare = 0;
    for (int n : seen)
        chiSquare += (n - expected) * (n - expected) / expected;
    EXPECT_LT(chiSquare, 36.1);
}

TEST(Random, ReseedingFromTheClockStartsTheSequenceOfThatMoment)
{
    std::uint64_t now = 1000;
    // The clock reads `now` by reference, so assigning to it below changes the seed of the next
    // Reseed.
    Random random([&] { return now; });
    const auto first = Draws(random, 1000, 8);
    random.Reseed();
    EXPECT_EQ(Draws(random, 1000, 8), first);
    now = 1001;
    random.Reseed();
    EXPECT_NE(Draws(random, 1000, 8), first);
}
