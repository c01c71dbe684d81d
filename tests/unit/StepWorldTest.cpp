#include "game/GameState.h"
#include "game/Random.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// A world with the scenery parked where it cannot score, and dogs that step
// predictably: a jitter and pace of 1 draw 0, so each step is exactly (-7, -1).
struct World {
    GameState State;
    Random Rng{[] { return std::uint64_t{99}; }};
    Steering Held{};

    World()
    {
        State.Paused = false;
        State.DogJitter = 1;
        State.DogPace = 1;
        State.Dogs = {TDog{300, -100, false}, TDog{300, -100, false}};
        State.DroppingY = 0;
        State.DroppingX = 300;
    }

    // Puts a dog so that its next step brings it to (x, y).
    void DogAfterStep(std::size_t i, std::int32_t x, std::int32_t y)
    {
        State.Dogs[i] = TDog{x + 7, y + 1, false};
    }

    StepOutcome Step() { return StepWorld(State, Rng, Held); }
};

}  // namespace

TEST(StepWorld, DogStepsStayWithinTheirRanges)
{
    World world;
    world.State.DogJitter = 15;
    world.State.DogPace = 7;
    std::set<std::int32_t> sideways;
    std::set<std::int32_t> forward;
    for (int i = 0; i < 3000; ++i) {
        world.State.Dogs[0] = TDog{300, 100, false};
        world.Step();
        sideways.insert(world.State.Dogs[0].X - 300);
        forward.insert(world.State.Dogs[0].Y - 100);
    }
    EXPECT_EQ(sideways, (std::set<std::int32_t>{-7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(forward, (std::set<std::int32_t>{-1, 0, 1, 2, 3, 4, 5}));
}

TEST(StepWorld, DogsKeepToTheBandOfTheirDistance)
{
    struct Case {
        std::int32_t y, x, expectedX;
    };
    const Case cases[] = {
        {199, -1000, 150}, {199, 1000, 390},  {200, -1000, 100}, {200, 1000, 420},
        {319, -1000, 100}, {319, 1000, 420},  {320, -1000, 30},  {320, 1000, 500},
        {500, 1000, 500},  {-5000, 1000, 390}, {250, 300, 300},
    };
    for (const Case& c : cases) {
        World world;
        world.DogAfterStep(0, c.x, c.y);
        world.Step();
        EXPECT_EQ(world.State.Dogs[0].X, c.expectedX) << "y " << c.y << " x " << c.x;
        EXPECT_EQ(world.State.Dogs[0].Y, c.y);
    }
}

TEST(StepWorld, DogPastTheRiderStartsAgainAtTheTop)
{
    World world;
    world.DogAfterStep(0, 480, 501);
    world.State.Dogs[0].Hit = true;
    world.DogAfterStep(1, 480, 500);
    world.State.Dogs[1].Hit = true;
    world.Step();
    EXPECT_EQ(world.State.Dogs[0].X, 300);
    EXPECT_EQ(world.State.Dogs[0].Y, 80);
    EXPECT_FALSE(world.State.Dogs[0].Hit);
    EXPECT_EQ(world.State.Dogs[1].X, 480);
    EXPECT_EQ(world.State.Dogs[1].Y, 500);
    EXPECT_TRUE(world.State.Dogs[1].Hit);
}

TEST(StepWorld, SceneryWrapsWithoutCarryingTheOvershoot)
{
    struct Case {
        std::int32_t before, expected;
    };
    const Case posts[] = {{478, 480}, {479, 0}, {480, 0}, {0, 2}};
    const Case dashes[] = {{548, 550}, {549, 50}, {550, 50}, {50, 52}};
    for (std::size_t i = 0; i < 4; ++i) {
        World world;
        world.State.Posts[i].Dist = posts[i].before;
        world.State.Dashes[i] = dashes[i].before;
        world.Step();
        EXPECT_EQ(world.State.Posts[i].Dist, posts[i].expected) << "post from " << posts[i].before;
        EXPECT_EQ(world.State.Dashes[i], dashes[i].expected) << "dash from " << dashes[i].before;
    }
}

TEST(StepWorld, DroppingStartsAfreshAfterItsCycle)
{
    World world;
    world.State.DroppingY = 997;
    world.State.DroppingHit = true;
    world.Step();
    EXPECT_EQ(world.State.DroppingY, 999);
    EXPECT_TRUE(world.State.DroppingHit);
    EXPECT_EQ(world.State.DroppingX, 300);

    world.Step();
    EXPECT_EQ(world.State.DroppingY, 0);
    EXPECT_FALSE(world.State.DroppingHit);
    EXPECT_GE(world.State.DroppingX, 250);
    EXPECT_LE(world.State.DroppingX, 349);
}

TEST(StepWorld, StandingRoadStillLetsDogsAndBikeMove)
{
    World world;
    world.State.Speed = 0;
    world.State.Posts[0].Dist = 100;
    world.State.Dashes[0] = 250;
    world.State.DroppingY = 300;
    world.Held.Right = true;
    world.Step();
    EXPECT_EQ(world.State.Posts[0].Dist, 100);
    EXPECT_EQ(world.State.Dashes[0], 250);
    EXPECT_EQ(world.State.DroppingY, 300);
    EXPECT_EQ(world.State.Dogs[0].Y, -101);
    EXPECT_EQ(world.State.BikeX, 255);
}

TEST(StepWorld, SteeringMovesOneStepAndStopsAtTheVerges)
{
    struct Case {
        std::int32_t bikeX;
        bool left, right;
        std::int32_t expected;
    };
    const Case cases[] = {
        {250, true, false, 245},  {250, false, true, 255}, {250, true, true, 250}, {250, false, false, 250},
        {-18, true, false, -20},  {518, false, true, 520}, {-20, true, true, -20}, {520, false, true, 520},
    };
    for (const Case& c : cases) {
        World world;
        world.State.BikeX = c.bikeX;
        world.Held = {c.left, c.right};
        world.Step();
        EXPECT_EQ(world.State.BikeX, c.expected) << c.bikeX << " left " << c.left << " right " << c.right;
    }
}

TEST(StepWorld, DogIsRunOverOnlyByTheFrontWheelWhileLevelWithTheBars)
{
    struct Case {
        std::int32_t dogY, bikeOffset;  // BikeX - dog X
        bool hits;
    };
    const Case cases[] = {
        {371, -49, true}, {439, -1, true},  {400, -25, true},  {370, -25, false},
        {440, -25, false}, {400, -50, false}, {400, 0, false},
    };
    for (const Case& c : cases) {
        World world;
        world.DogAfterStep(1, 300, c.dogY);
        world.State.BikeX = 300 + c.bikeOffset;
        world.State.Score = 5;
        const StepOutcome outcome = world.Step();
        const int points = c.hits ? 10 : 0;
        EXPECT_EQ(world.State.Score, 5 + points) << "y " << c.dogY << " offset " << c.bikeOffset;
        EXPECT_EQ(world.State.Dogs[1].Hit, c.hits);
        EXPECT_EQ(outcome, (StepOutcome{{false, c.hits}, false}));
    }
}

TEST(StepWorld, HitDogScoresOnlyOncePerPass)
{
    World world;
    world.State.DogPace = 2;  // the dog stands or steps back, staying level with the bars
    world.State.Dogs[0] = TDog{307, 400, false};
    world.State.BikeX = 275;
    int hits = 0;
    for (int i = 0; i < 5; ++i) {
        world.State.Dogs[0].X = 307;
        hits += world.Step().DogsHit[0] ? 1 : 0;
    }
    EXPECT_EQ(world.State.Score, 10);
    EXPECT_EQ(hits, 1);
}

TEST(StepWorld, CollisionsInOneFrameAllScoreAndAreReported)
{
    World world;
    world.DogAfterStep(0, 300, 400);
    world.DogAfterStep(1, 300, 420);
    world.State.BikeX = 280;
    world.State.DroppingX = 340;
    world.State.DroppingY = 448;  // 450 after the road's step
    EXPECT_EQ(world.Step(), (StepOutcome{{true, true}, true}));
    EXPECT_EQ(world.State.Score, 10 + 10 - 100);
    EXPECT_TRUE(world.State.Dogs[0].Hit);
    EXPECT_TRUE(world.State.Dogs[1].Hit);
    EXPECT_TRUE(world.State.DroppingHit);
    EXPECT_EQ(world.Step(), StepOutcome{}) << "nothing is run over twice";
}

TEST(StepWorld, DroppingIsRunOverInsideItsWindow)
{
    struct Case {
        std::int32_t y, bikeOffset;  // BikeX - DroppingX
        bool hits;
    };
    const Case cases[] = {
        {421, -69, true},  {479, -41, true},  {450, -55, true},   {420, -55, false},
        {480, -55, false}, {450, -70, false}, {450, -40, false},
    };
    for (const Case& c : cases) {
        World world;
        world.State.Speed = 0;
        world.State.DroppingX = 300;
        world.State.DroppingY = c.y;
        world.State.BikeX = 300 + c.bikeOffset;
        EXPECT_EQ(world.Step(), (StepOutcome{{}, c.hits})) << "y " << c.y << " offset " << c.bikeOffset;
        EXPECT_EQ(world.State.Score, c.hits ? -100 : 0);
        EXPECT_EQ(world.State.DroppingHit, c.hits);
    }
}

TEST(StepWorld, FreshDroppingAfterNewGameCostsPointsAgain)
{
    World world;
    world.State.Speed = 0;
    world.State.DroppingY = 450;
    world.State.DroppingX = 300;
    world.State.BikeX = 245;
    world.Step();
    ASSERT_EQ(world.State.Score, -100);

    NewGame(world.State, world.Rng);
    world.State.DogJitter = 1;
    world.State.DogPace = 1;
    world.State.Speed = 2;
    world.State.BikeX = world.State.DroppingX - 55;
    for (int i = 0; i < 211 && !world.State.DroppingHit; ++i)
        world.Step();
    EXPECT_TRUE(world.State.DroppingHit);
    EXPECT_EQ(world.State.Score, -100);
}
