#include "game/GameState.h"

#include "game/Random.h"

#include <algorithm>

namespace {

// Start positions of a scene.
constexpr std::int32_t DogStartX = 300;
constexpr std::int32_t DogRestartY = 80;
constexpr std::int32_t LeftPostX = 180;
constexpr std::int32_t RightPostX = 430;
constexpr std::int32_t PostY = 80;
constexpr std::int32_t PostSpacing = 120;
constexpr std::int32_t DashSpacing = 100;
constexpr std::int32_t DashTop = 50;
constexpr std::int32_t DroppingLeft = 250;
constexpr std::int32_t DroppingSpread = 100;

// Wrap-around points of the moving scenery.
constexpr std::int32_t DogLastY = 500;
constexpr std::int32_t PostLastDist = 480;
constexpr std::int32_t DashLastY = 550;
constexpr std::int32_t DroppingCycle = 1000;

// A dog's sideways step is centred on this, whatever its jitter range.
constexpr std::int32_t DogSidestepCentre = 7;

constexpr std::int32_t BikeMinX = -20;
constexpr std::int32_t BikeMaxX = 520;

// The front wheel is this strip of the handlebar picture.
constexpr std::int32_t WheelLeft = 60;
constexpr std::int32_t WheelRight = 80;
// A dog's body spans these columns of its picture; it is hit while level with the bars.
constexpr std::int32_t DogBodyLeft = 10;
constexpr std::int32_t DogBodyRight = 80;
constexpr std::int32_t DogHitTop = 370;
constexpr std::int32_t DogHitBottom = 440;
constexpr std::int32_t DogPoints = 10;
// The dropping's hit area, relative to where it is drawn.
constexpr std::int32_t DroppingBodyLeft = -10;
constexpr std::int32_t DroppingBodyRight = 40;
constexpr std::int32_t DroppingHitTop = 420;
constexpr std::int32_t DroppingHitBottom = 480;
constexpr std::int32_t DroppingPenalty = 100;

// Sideways band a dog keeps to: the road is wider the nearer it comes.
struct Band {
    std::int32_t Below;  // applies while Y is below this
    std::int32_t Left;
    std::int32_t Right;
};
constexpr std::array<Band, 3> DogBands{{{200, 150, 390}, {320, 100, 420}, {INT32_MAX, 30, 500}}};

// The world's integers wrap like the machine's, never trap.
std::int32_t Wrapping(std::int64_t value)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::int32_t NewDroppingX(Random& random)
{
    return random(DroppingSpread) + DroppingLeft;
}

void StepDog(TDog& dog, const GameState& state, Random& random)
{
    dog.X = Wrapping(std::int64_t{dog.X} + random(state.DogJitter) - DogSidestepCentre);
    dog.Y = Wrapping(std::int64_t{dog.Y} + random(state.DogPace) - 1);
    if (dog.Y > DogLastY) {
        dog.X = DogStartX;
        dog.Y = DogRestartY;
        dog.Hit = false;
    }
    const Band& band = *std::find_if(DogBands.begin(), DogBands.end(),
                                     [&](const Band& b) { return dog.Y < b.Below; });
    // Lower bound first, as the band may be narrower than a wandering dog.
    if (dog.X < band.Left)
        dog.X = band.Left;
    if (dog.X > band.Right)
        dog.X = band.Right;
}

bool RunsOverDog(const GameState& state, const TDog& dog)
{
    return dog.Y > DogHitTop && dog.Y < DogHitBottom && state.BikeX + WheelLeft > dog.X + DogBodyLeft
        && state.BikeX + WheelRight < dog.X + DogBodyRight && !dog.Hit;
}

bool RunsOverDropping(const GameState& state)
{
    return state.DroppingY > DroppingHitTop && state.DroppingY < DroppingHitBottom
        && state.BikeX + WheelLeft > state.DroppingX + DroppingBodyLeft
        && state.BikeX + WheelRight < state.DroppingX + DroppingBodyRight && !state.DroppingHit;
}

}  // namespace

void ResetScene(GameState& state, Random& random)
{
    random.Reseed();
    state.DroppingX = NewDroppingX(random);
    for (std::size_t i = 0; i < state.Dogs.size(); ++i)
        state.Dogs[i] = TDog{DogStartX, state.DogPaceBase * 20 * static_cast<std::int32_t>(i), false};
    for (std::size_t i = 0; i < state.Posts.size(); ++i) {
        const auto place = static_cast<std::int32_t>(i % (PostCount / 2));
        state.Posts[i] = TPost{IsLeftPost(i) ? LeftPostX : RightPostX, PostY, place * PostSpacing};
    }
    for (std::size_t i = 0; i < state.Dashes.size(); ++i)
        state.Dashes[i] = static_cast<std::int32_t>(i) * DashSpacing + DashTop;
}

void NewGame(GameState& state, Random& random)
{
    ResetScene(state, random);
    state.Score = 0;
    state.DroppingX = NewDroppingX(random);
    state.DroppingY = 0;
    state.DroppingHit = false;
    state.Paused = false;
}

void TogglePause(GameState& state)
{
    state.Paused = !state.Paused;
}

StepOutcome StepWorld(GameState& state, Random& random, Steering steering)
{
    for (TDog& dog : state.Dogs)
        StepDog(dog, state, random);

    for (TPost& post : state.Posts) {
        post.Dist += state.Speed;
        if (post.Dist > PostLastDist)
            post.Dist = 0;
    }
    for (std::int32_t& dash : state.Dashes) {
        dash += state.Speed;
        if (dash > DashLastY)
            dash = DashTop;
    }
    state.DroppingY += state.Speed;
    if (state.DroppingY >= DroppingCycle) {
        state.DroppingX = NewDroppingX(random);
        state.DroppingY = 0;
        state.DroppingHit = false;
    }

    if (steering.Left)
        state.BikeX -= state.Steer;
    if (steering.Right)
        state.BikeX += state.Steer;
    state.BikeX = std::clamp(state.BikeX, BikeMinX, BikeMaxX);

    StepOutcome outcome;
    for (std::size_t i = 0; i < state.Dogs.size(); ++i) {
        TDog& dog = state.Dogs[i];
        if (!RunsOverDog(state, dog))
            continue;
        state.Score = Wrapping(std::int64_t{state.Score} + DogPoints);
        dog.Hit = true;
        outcome.DogsHit[i] = true;
    }
    if (RunsOverDropping(state)) {
        state.Score = Wrapping(std::int64_t{state.Score} - DroppingPenalty);
        state.DroppingHit = true;
        outcome.DroppingHit = true;
    }
    return outcome;
}
