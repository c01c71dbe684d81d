#pragma once

#include <cstdint>
#include <functional>

// The game's one random generator (PCG32). Random(n) is uniform in 0..n-1 and
// 0 for n of 0 or 1; every call advances the generator, whatever n is.
class Random {
public:
    using SeedClock = std::function<std::uint64_t()>;

    // Milliseconds of the wall clock, the seed of every scene reset.
    static std::uint64_t TimeOfDayMs();

    explicit Random(SeedClock seedClock = TimeOfDayMs);

    void Seed(std::uint64_t seed);
    void Reseed() { Seed(seedClock_()); }

    std::int32_t operator()(std::int32_t n);

private:
    std::uint32_t Next();

    SeedClock seedClock_;
    std::uint64_t state_ = 0;
};
