/*
 * Checks what a fresh state holds, and which fields a scene reset, a new game and a pause toggle
 * change or leave alone. The tests start from a state whose values differ from the starting ones,
 * so a field that was wrongly kept or wrongly reset shows. The generators run on a clock the test
 * controls, which lets the expected random position be computed separately with the same seed.
 */
#include "game/GameState.h"
#include "game/Random.h"

#include <gtest/gtest.h>

namespace {

constexpr std::uint64_t Now = 123456789;

Random FixedClockRandom()
{
    // The clock stands still, so each reseed starts the same sequence again, and a generator made
    // here can predict the draws of another.
    return Random([] { return Now; });
}

// The first draws of the sequence that a reset at `Now` starts.
std::int32_t NthDroppingDraw(int n)
{
    // Repeats the draws on a generator of its own and returns the last one, so the state's
    // generator is not advanced. A draw from 0 to 99 plus 250 gives 250 to 349.
    Random random = FixedClockRandom();
    random.Reseed();
    std::int32_t value = 0;
    for (int i = 0; i < n; ++i)
        value = random(100) + 250;
    return value;
}

void ExpectStartPositions(const GameState& state)
{
    EXPECT_EQ(state.Dogs[0].X, 300);
    EXPECT_EQ(state.Dogs[0].Y, 0);
    EXPECT_EQ(state.Dogs[1].X, 300);
    EXPECT_EQ(state.Dogs[1].Y, 140);
    EXPECT_FALSE(state.Dogs[0].Hit);
    EXPECT_FALSE(state.Dogs[1].Hit);
    // The posts form two rows of four with the same distances: post 5 has BaseX 430 and, as 5 % 4
    // is 1, Dist 120.
    const std::int32_t dists[] = {0, 120, 240, 360};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(state.Posts[i].BaseX, i < 4 ? 180 : 430) << "post " << i;
        EXPECT_EQ(state.Posts[i].BaseY, 80) << "post " << i;
        EXPECT_EQ(state.Posts[i].Dist, dists[i % 4]) << "post " << i;
    }
    EXPECT_EQ(state.Dashes, (std::array<std::int32_t, 5>{50, 150, 250, 350, 450}));
}

// A state in mid-game, with everything away from its start.
GameState MidGame()
{
    GameState state;
    state.Paused = false;
    state.BikeX = 400;
    state.Score = -70;
    state.Speed = 3;
    state.Steer = 8;
    state.DogPace = 12;
    state.PaceFactor = 1.5;
    state.Dogs = {TDog{100, 420, true}, TDog{200, 300, false}};
    for (TPost& post : state.Posts)
        post = TPost{1, 2, 333};
    state.Dashes = {61, 62, 63, 64, 65};
    state.DroppingX = 999;
    state.DroppingY = 450;
    state.DroppingHit = true;
    return state;
}

}  // namespace

TEST(GameState, CreationDefaults)
{
    const GameState state;
    EXPECT_TRUE(state.Paused);
    EXPECT_EQ(state.Score, 0);
    EXPECT_EQ(state.BikeX, 250);
    EXPECT_EQ(state.DogJitter, 15);
    EXPECT_EQ(state.DogPaceBase, 7);
    EXPECT_EQ(state.SpeedBase, 2);
    EXPECT_EQ(state.SteerBase, 5);
    EXPECT_EQ(state.PaceFactor, 1.0);
    EXPECT_EQ(state.Speed, 2);
    EXPECT_EQ(state.Steer, 5);
    EXPECT_EQ(state.DogPace, 7);
    EXPECT_EQ(state.DroppingY, 0);
    EXPECT_FALSE(state.DroppingHit);
}

TEST(ResetScene, PlacesTheSceneAndLeavesPlayAlone)
{
    Random random = FixedClockRandom();
    GameState state = MidGame();
    ResetScene(state, random);

    ExpectStartPositions(state);
    EXPECT_EQ(state.DroppingX, NthDroppingDraw(1));
    // Progress of the dropping, the score, the pause and the pace survive a reset.
    EXPECT_EQ(state.DroppingY, 450);
    EXPECT_TRUE(state.DroppingHit);
    EXPECT_EQ(state.BikeX, 400);
    EXPECT_EQ(state.Score, -70);
    EXPECT_FALSE(state.Paused);
    EXPECT_EQ(state.Speed, 3);
    EXPECT_EQ(state.Steer, 8);
    EXPECT_EQ(state.DogPace, 12);
}

TEST(ResetScene, DroppingStartsSomewhereOnTheRoad)
{
    std::uint64_t now = 0;
    Random random([&] { return now; });
    GameState state;
    // The loop counter is also the clock that the generator reads, so each pass resets the scene
    // at a different moment and tries another seed.
    for (now = 0; now < 2000; ++now) {
        ResetScene(state, random);
        ASSERT_GE(state.DroppingX, 250);
        ASSERT_LE(state.DroppingX, 349);
    }
}

TEST(NewGame, ResetsAndStartsPlayKeepingBikeAndPace)
{
    Random random = FixedClockRandom();
    GameState state = MidGame();
    // MidGame leaves the game running, so it is paused here to show that NewGame itself starts
    // play.
    state.Paused = true;
    NewGame(state, random);

    ExpectStartPositions(state);
    EXPECT_EQ(state.DroppingX, NthDroppingDraw(2));  // a second draw after the reset's
    EXPECT_EQ(state.DroppingY, 0);
    EXPECT_FALSE(state.DroppingHit);
    EXPECT_EQ(state.Score, 0);
    EXPECT_FALSE(state.Paused);
    EXPECT_EQ(state.BikeX, 400);
    EXPECT_EQ(state.Speed, 3);
    EXPECT_EQ(state.Steer, 8);
    EXPECT_EQ(state.DogPace, 12);
    EXPECT_EQ(state.PaceFactor, 1.5);
}

TEST(TogglePause, FlipsOnlyThePause)
{
    GameState state = MidGame();
    TogglePause(state);
    EXPECT_TRUE(state.Paused);
    TogglePause(state);
    EXPECT_FALSE(state.Paused);
    // Two toggles restore the pause, and the score from MidGame must still be there.
    EXPECT_EQ(state.Score, -70);
}
