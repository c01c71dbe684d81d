/*
 * Plays StepWorld frame by frame on a hand-set GameState and checks where everything ends up, what
 * is scored and what is reported. Each test builds a World, overwrites the fields it cares about,
 * steps, and compares the result with numbers worked out beforehand. Where chance matters, a
 * second generator of the same seed replays the draws in the step's order: jitter then pace for
 * each dog, then the x of a restarted dropping. A World carries its state and its place in that
 * sequence from one step to the next.
 */
#include "game/GameState.h"
#include "game/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace {

constexpr std::uint64_t Seed = 99;

// A generator seeded as the world's is draws the same numbers.
Random SameSequence()
{
    return Random([] { return Seed; });
}

// A world with the scenery parked where it cannot score, and dogs that step
// predictably: a jitter and pace of 1 draw 0, so each step is exactly (-7, -1).
struct World {
    GameState State;
    Random Rng = SameSequence();
    Steering Held{};

    World()
    {
        State.Paused = false;
        State.DogJitter = 1;
        State.DogPace = 1;
        State.Dogs = {TDog{300, -100, false}, TDog{300, -100, false}};
        // The road moves the dropping on by Speed, so one step from y 0 leaves it far short of the
        // rows, 421 to 479, where it costs points.
        State.DroppingY = 0;
        State.DroppingX = 300;
    }

    // Puts a dog so that its next step brings it to (x, y).
    void DogAfterStep(std::size_t i, std::int32_t x, std::int32_t y)
    {
        // Undoes the fixed step in advance: to reach (300, 400) the dog is put at (307, 401). This
        // holds only while DogJitter and DogPace are 1, and a band or a restart can still change
        // the place reached.
        State.Dogs[i] = TDog{x + 7, y + 1, false};
    }

    StepOutcome Step() { return StepWorld(State, Rng, Held); }
};

}  // namespace

TEST(StepWorld, DogStepsStayWithinTheirRanges)
{
    World world;
    // A draw from 0 to 14 less 7 gives -7 to 7 sideways; a draw from 0 to 6 less 1 gives -1 to 5
    // forward.
    world.State.DogJitter = 15;
    world.State.DogPace = 7;
    std::set<std::int32_t> sideways;
    std::set<std::int32_t> forward;
    for (int i = 0; i < 3000; ++i) {
        // Put back before each step, so the differences below are those of a single step. From
        // (300, 100) no step gets near the band's limits of 150 and 390, which would cut the
        // offsets short.
        world.State.Dogs[0] = TDog{300, 100, false};
        world.Step();
        sideways.insert(world.State.Dogs[0].X - 300);
        forward.insert(world.State.Dogs[0].Y - 100);
    }
    EXPECT_EQ(sideways, (std::set<std::int32_t>{-7, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(forward, (std::set<std::int32_t>{-1, 0, 1, 2, 3, 4, 5}));
}

TEST(StepWorld, RandomDrawsComeDogByDogThenForTheNewDropping)
{
    // The ranges differ, so any two draws taken out of turn give other values than a
    // second generator of the same seed that draws in the rules' order.
    World world;
    world.State.DogJitter = 15;
    world.State.DogPace = 7;
    // Makes four draws a step, or five when the dropping restarts, just as the world must, and so
    // stays level with world.Rng through all 40 steps.
    Random replay = SameSequence();
    for (int step = 0; step < 40; ++step) {
        // Dogs where no band, restart or hit gets in the way; every other step the
        // dropping starts again, and only then is its x drawn.
        world.State.Dogs = {TDog{300, 250, false}, TDog{250, 330, false}};
        const bool droppingRestarts = step % 2 == 0;
        world.State.DroppingY = droppingRestarts ? 998 : 300;
        std::array<std::int32_t, 5> expected{};
        expected[0] = 300 + replay(15) - 7;
        expected[1] = 250 + replay(7) - 1;
        expected[2] = 250 + replay(15) - 7;
        expected[3] = 330 + replay(7) - 1;
        expected[4] = droppingRestarts ? replay(100) + 250 : world.State.DroppingX;
        world.Step();
        const GameState& state = world.State;
        ASSERT_EQ((std::array{state.Dogs[0].X, state.Dogs[0].Y, state.Dogs[1].X, state.Dogs[1].Y, state.DroppingX}),
                  expected)
            << "step " << step;
    }
}

TEST(StepWorld, DogsKeepToTheBandOfTheirDistance)
{
    struct Band {
        std::int32_t y, left, right;
    };
    // Each band at both of its rows next to another band; Y has no lower bound.
    const Band bands[] = {
        {-5000, 150, 390}, {199, 150, 390}, {200, 100, 420}, {319, 100, 420}, {320, 30, 500}, {500, 30, 500},
    };
    for (const Band& b : bands) {
        // From x to the x kept: one either side of each bound, on it, and far out.
        const std::pair<std::int32_t, std::int32_t> clamps[] = {
            {-1000, b.left},           {b.left - 1, b.left}, {b.left, b.left},       {b.left + 1, b.left + 1},
            {b.right - 1, b.right - 1}, {b.right, b.right},  {b.right + 1, b.right}, {1000, b.right},
        };
        for (auto [x, expectedX] : clamps) {
            World world;
            // The dog sets out from row b.y + 1, so for 199 it starts in the wider band of row
            // 200. Expecting 150 to 390 there shows that the row after the step picks the band.
            world.DogAfterStep(0, x, b.y);
            world.Step();
            EXPECT_EQ(world.State.Dogs[0].X, expectedX) << "y " << b.y << " x " << x;
            EXPECT_EQ(world.State.Dogs[0].Y, b.y);
        }
    }
}

TEST(StepWorld, MoversStartAgainOnlyOncePastTheirLastPlace)
{
    // Where the step brings a mover, and where it is after the step: on its last
    // place it goes on, one past it starts again, and an overshoot is not carried.
    enum class Mover { Dogs, Posts, Dashes, Dropping };
    struct Case {
        Mover mover;
        std::int32_t reached, expected;
    };
    const Case cases[] = {
        {Mover::Dogs, 499, 499},      {Mover::Dogs, 500, 500},     {Mover::Dogs, 501, 80},
        {Mover::Posts, 479, 479},     {Mover::Posts, 480, 480},    {Mover::Posts, 481, 0},
        {Mover::Posts, 482, 0},       {Mover::Dashes, 549, 549},   {Mover::Dashes, 550, 550},
        {Mover::Dashes, 551, 50},     {Mover::Dashes, 552, 50},    {Mover::Dropping, 998, 998},
        {Mover::Dropping, 999, 999},  {Mover::Dropping, 1000, 0},  {Mover::Dropping, 1001, 0},
    };
    for (const Case& c : cases) {
        World world;
        GameState& state = world.State;
        // Posts, dashes and the dropping move on by Speed, so they start that far short of the
        // place to reach. Dogs step by their own pace and use DogAfterStep instead.
        const std::int32_t from = c.reached - state.Speed;
        const bool restarts = c.expected != c.reached;
        switch (c.mover) {
        case Mover::Dogs:
            for (std::size_t i = 0; i < DogCount; ++i) {
                // At these rows the band is 30 to 500, so an x of 480 is kept unless the dog
                // restarts, which puts it at 300.
                world.DogAfterStep(i, 480, c.reached);
                // The mark has to last until the restart and be cleared by it, or a dog could
                // score twice in one pass or never again in the next.
                state.Dogs[i].Hit = true;
            }
            world.Step();
            for (const TDog& dog : state.Dogs) {
                EXPECT_EQ(dog.Y, c.expected) << "dog reaching " << c.reached;
                EXPECT_EQ(dog.X, restarts ? 300 : 480) << "dog reaching " << c.reached;
                EXPECT_EQ(dog.Hit, !restarts) << "dog reaching " << c.reached;
            }
            break;
        case Mover::Posts:
            for (TPost& post : state.Posts)
                post.Dist = from;
            world.Step();
            for (const TPost& post : state.Posts)
                EXPECT_EQ(post.Dist, c.expected) << "post reaching " << c.reached;
            break;
        case Mover::Dashes:
            state.Dashes.fill(from);
            world.Step();
            for (std::int32_t dash : state.Dashes)
                EXPECT_EQ(dash, c.expected) << "dash reaching " << c.reached;
            break;
        case Mover::Dropping: {
            state.DroppingY = from;
            state.DroppingHit = true;
            // The new x is the draw after the dogs' four.
            Random replay = SameSequence();
            for (int draw = 0; draw < 4; ++draw)
                replay(1);
            const std::int32_t newX = replay(100) + 250;
            world.Step();
            EXPECT_EQ(state.DroppingY, c.expected) << "dropping reaching " << c.reached;
            EXPECT_EQ(state.DroppingX, restarts ? newX : 300) << "dropping reaching " << c.reached;
            EXPECT_EQ(state.DroppingHit, !restarts) << "dropping reaching " << c.reached;
            break;
        }
        }
    }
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
    // A step is 5, cut off at -20 and 520: left from -18 would be -23 and becomes -20, while -14
    // reaches -19 uncut. With both keys held at -20 the bike must stay; limiting after left and
    // then adding right would move it to -15.
    const Case cases[] = {
        {250, true, false, 245},  {250, false, true, 255}, {250, true, true, 250}, {250, false, false, 250},
        {-18, true, false, -20},  {518, false, true, 520}, {-20, true, true, -20}, {520, false, true, 520},
        {-14, true, false, -19},  {514, false, true, 519}, {-15, true, false, -20}, {515, false, true, 520},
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
    // The bounds themselves miss: rows 371 to 439 and offsets -49 to -1 hit, while 370, 440, -50
    // and 0 do not. Each miss is out in one value only, so it pins that one bound.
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
        // Each step takes 7 off x, so this brings the dog to 300 in every frame, 25 right of
        // BikeX, and y never falls below 395. All five frames are inside the window, and only the
        // Hit mark prevents four more scores.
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
    // By now the dogs are at (293, 399) and (293, 419) and the dropping is at y 452, all still
    // inside their windows. Only the hit marks keep this outcome empty.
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
        // With the road standing still, the y tested is exactly the y given. As with the dogs, the
        // bounds 420, 480, -70 and -40 miss.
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
    // Taken from the new dropping's own x, so the offset of -55 is inside the window wherever the
    // dropping lies.
    world.State.BikeX = world.State.DroppingX - 55;
    // A dropping that starts at y 0 and moves 2 a step is at 422 after 211 steps, its first place
    // past 420. The count also ends the loop if no hit comes.
    for (int i = 0; i < 211 && !world.State.DroppingHit; ++i)
        world.Step();
    EXPECT_TRUE(world.State.DroppingHit);
    // A total of -100 and not -200 shows that the score began again from 0 too.
    EXPECT_EQ(world.State.Score, -100);
}
