#include "BuiltPictures.h"
#include "assets/Fonts.h"
#include "display/Compose.h"
#include "game/Random.h"

#include <QPainter>

#include <memory>

#include <gtest/gtest.h>

namespace {

constexpr QRgb RoadGrey = 0xFFE7E7E7;
constexpr QRgb White = 0xFFFFFFFF;

const BuiltPictures& Pictures()
{
    return BuiltPictures::Get();
}

const QImage& Source(Scenery picture)
{
    return Pictures().Source(picture);
}

const QImage& Source(DogPicture picture)
{
    return Pictures().Source(picture);
}

// A scene with nothing in it but the road: every moving thing parked out of sight.
GameState EmptyRoad()
{
    GameState state;
    state.Dashes = {1000, 1000, 1000, 1000, 1000};
    for (std::size_t i = 0; i < state.Posts.size(); ++i)
        state.Posts[i] = TPost{i < 4 ? 180 : 430, 80, 480};
    state.Dogs = {TDog{300, 0, false}, TDog{300, 0, false}};
    state.DroppingY = 0;
    state.BikeX = 520;
    return state;
}

// Composes on the usual surface, or on a taller one to see what falls below it.
QImage Compose(const GameState& state, std::int32_t fps = 0, int height = 480)
{
    QImage frame(640, height, QImage::Format_RGB32);
    frame.fill(0U);
    QPainter painter(&frame);
    FrameComposer composer(GameFontFamily());
    composer.Compose({painter}, state, {Pictures().scenery.Sources(), Pictures().dogs.Sources()}, fps);
    return frame;
}

// Does the frame show the opaque pixels of `source` placed at `at`, wherever they fall on it?
bool Shows(const QImage& frame, const QImage& source, QPoint at, QRect region = QRect(0, 0, 640, 600))
{
    int compared = 0;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QPoint on(at.x() + x, at.y() + y);
            if (qAlpha(source.pixel(x, y)) == 0 || !region.contains(on) || !frame.rect().contains(on))
                continue;
            if ((frame.pixel(on) | 0xFF000000U) != (source.pixel(x, y) | 0xFF000000U))
                return false;
            ++compared;
        }
    }
    return compared > 0;
}

}  // namespace

TEST(Compose, DashesShowOnlyBelowTheHorizon)
{
    struct Case {
        std::int32_t y;
        int firstWhiteRow;  // -1: none
        int lastWhiteRow;
    };
    const Case cases[] = {{61, -1, -1}, {62, 101, 101}, {440, 440, 479}, {441, 441, 479}, {480, -1, -1}};
    for (const Case& c : cases) {
        GameState state = EmptyRoad();
        state.Dashes[2] = c.y;
        const QImage frame = Compose(state);
        int first = -1;
        int last = -1;
        for (int row = 0; row < 480; ++row) {
            if (frame.pixel(320, row) == White) {
                first = first < 0 ? row : first;
                last = row;
            }
        }
        EXPECT_EQ(first, c.firstWhiteRow) << "dash at " << c.y;
        EXPECT_EQ(last, c.lastWhiteRow) << "dash at " << c.y;
    }
}

TEST(Compose, DashIsEightWideOnTopAndTenBelow)
{
    GameState state = EmptyRoad();
    state.Dashes[0] = 200;
    const QImage frame = Compose(state);
    EXPECT_EQ(frame.pixel(315, 205), RoadGrey);
    EXPECT_EQ(frame.pixel(316, 205), White);
    EXPECT_EQ(frame.pixel(323, 205), White);
    EXPECT_EQ(frame.pixel(324, 205), RoadGrey);
    EXPECT_EQ(frame.pixel(315, 220), White);
    EXPECT_EQ(frame.pixel(324, 220), White);
}

TEST(Compose, DroppingShowsFromNinetyToFiveHundred)
{
    for (auto [y, shown] : {std::pair{89, false}, {90, true}, {500, true}, {501, false}}) {
        GameState state = EmptyRoad();
        state.DroppingX = 300;
        state.DroppingY = y;
        EXPECT_EQ(Shows(Compose(state, 0, 560), Source(Scenery::Dropping), {300, y}), shown) << y;
    }
}

TEST(Compose, DogsShowFromSeventyAndBloodiedOnceHit)
{
    struct Case {
        std::int32_t y;
        bool hit;
        bool dogShown, hitDogShown;
    };
    const Case cases[] = {{69, false, false, false}, {70, false, true, false}, {200, true, false, true}};
    for (const Case& c : cases) {
        GameState state = EmptyRoad();
        state.Dogs[0] = TDog{250, c.y, c.hit};
        const QImage frame = Compose(state);
        EXPECT_EQ(Shows(frame, Source(DogPicture::Dog), {250, c.y}), c.dogShown) << c.y;
        EXPECT_EQ(Shows(frame, Source(DogPicture::HitDog), {250, c.y}), c.hitDogShown) << c.y;
    }
}

TEST(Compose, HandlebarsAreClippedAtBothSides)
{
    const QImage& bars = Source(Scenery::Handlebars);
    for (std::int32_t x : {-20, 250, 520}) {
        GameState state = EmptyRoad();
        state.BikeX = x;
        // The frame-rate text lies over the bottom left.
        EXPECT_TRUE(Shows(Compose(state), bars, {x, 410}, QRect(0, 0, 640, 460))) << x;
    }
}

TEST(Compose, PostsFollowTheRoadEdges)
{
    struct Case {
        std::int32_t dist;
        QPoint left, right;
    };
    const Case cases[] = {
        {0, {180, 80}, {430, 80}},     {120, {109, 177}, {501, 177}}, {240, {39, 274}, {571, 274}},
        {360, {-32, 371}, {642, 371}}, {480, {-103, 468}, {713, 468}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PostPosition(TPost{180, 80, c.dist}, true), c.left) << c.dist;
        EXPECT_EQ(PostPosition(TPost{430, 80, c.dist}, false), c.right) << c.dist;
    }
    EXPECT_DOUBLE_EQ(0.5891447579422695, std::sin(0.63));
    EXPECT_DOUBLE_EQ(0.8080275083121519, std::cos(0.63));

    GameState state = EmptyRoad();
    state.Posts[0].Dist = 360;  // only picture columns 32..39 are on screen
    state.Posts[4].Dist = 120;
    const QImage frame = Compose(state);
    EXPECT_TRUE(Shows(frame, Source(Scenery::Post), {-32, 371}));
    EXPECT_TRUE(Shows(frame, Source(Scenery::Post), {501, 177}));
}

TEST(Compose, LaterPicturesCoverEarlierOnes)
{
    GameState state = EmptyRoad();
    state.DroppingX = 300;
    state.DroppingY = 380;
    state.Dogs = {TDog{280, 360, false}, TDog{290, 370, true}};
    state.BikeX = 250;
    state.Posts[4] = TPost{270, 80, 0};  // a post over the horizon line
    const QImage frame = Compose(state);
    // Handlebars over dog 1, over dog 0, over the dropping.
    EXPECT_TRUE(Shows(frame, Source(Scenery::Handlebars), {250, 410}));
    EXPECT_TRUE(Shows(frame, Source(DogPicture::HitDog), {290, 370}, QRect(0, 0, 640, 410)));
    EXPECT_FALSE(Shows(frame, Source(DogPicture::Dog), {280, 360}));
    EXPECT_FALSE(Shows(frame, Source(Scenery::Dropping), {300, 380}));
    EXPECT_TRUE(Shows(frame, Source(Scenery::Post), {270, 80}));
}

TEST(Compose, TextsStartAtTheirCorners)
{
    GameState state = EmptyRoad();
    state.Score = -1230;
    const QImage frame = Compose(state, 61);
    const QImage road = Compose(EmptyRoad(), 0);
    // The texts are what differs from the bare road and sky.
    auto changed = [&](QRect area) {
        QRect box;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (frame.pixel(x, y) != Source(Scenery::Road).pixel(x, y))
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const QRect score = changed(QRect(150, 0, 300, 40));
    ASSERT_FALSE(score.isNull());
    EXPECT_GE(score.left(), 200);
    EXPECT_LE(score.left(), 203);
    EXPECT_GE(score.top(), 0);
    EXPECT_LE(score.bottom(), 16);
    EXPECT_GT(score.width(), 60);  // "Body: -1230" is eleven characters wide

    const QRect fps = changed(QRect(0, 440, 100, 40));
    ASSERT_FALSE(fps.isNull());
    EXPECT_GE(fps.left(), 2);
    EXPECT_LE(fps.left(), 4);
    EXPECT_GE(fps.top(), 465);
    EXPECT_LE(fps.bottom(), 472);
    EXPECT_NE(frame.copy(0, 460, 100, 20), road.copy(0, 460, 100, 20));
}

TEST(Compose, NumbersReadAsPlainText)
{
    // The pre-shaped glyphs must give what ordinary text output gives for the same string.
    for (std::int32_t score : {0, 7, -90, 1230, -2147483647 - 1}) {
        QImage fast(300, 20, QImage::Format_RGB32);
        QImage plain(300, 20, QImage::Format_RGB32);
        fast.fill(Qt::white);
        plain.fill(Qt::white);
        QFont font(GameFontFamily());
        font.setPixelSize(16);
        font.setHintingPreference(QFont::PreferFullHinting);
        font.setStyleStrategy(QFont::NoAntialias);
        {
            QPainter painter(&fast);
            GlyphText text(font, QStringLiteral("Body: "));
            text.Draw(painter, {0, 0}, score, QPen(Qt::black));
        }
        {
            QPainter painter(&plain);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPointF(0, QFontMetricsF(font).ascent()), QStringLiteral("Body: %1").arg(score));
        }
        EXPECT_EQ(fast, plain) << score;
    }
}

TEST(Compose, FramesDrawnOnEarlierOnesMatchWholeFrames)
{
    // A game played for a while, with hits, restarts, steering and changing numbers:
    // each frame drawn over an earlier one must equal the same frame drawn whole,
    // on one surface and on two that take turns.
    for (int surfaceCount : {1, 2}) {
        Random random([] { return std::uint64_t{5}; });
        Random player([] { return std::uint64_t{6}; });
        GameState state;
        NewGame(state, random);
        state.Speed = 7;     // the scenery wraps often
        state.DogPace = 40;  // dogs run down the road and start again

        std::array<QImage, 2> surfaces;
        std::array<std::unique_ptr<QPainter>, 2> painters;
        for (int i = 0; i < surfaceCount; ++i) {
            surfaces[i] = QImage(640, 480, QImage::Format_RGB32);
            surfaces[i].fill(0U);
            painters[i] = std::make_unique<QPainter>(&surfaces[i]);
        }
        FrameComposer composer(GameFontFamily());
        for (int frame = 0; frame < 400; ++frame) {
            StepWorld(state, random, {player(3) == 0, player(3) == 0});
            if (frame % 50 == 0)
                state.Score = -state.Score - 5;
            const int surface = frame % surfaceCount;
            const int age = frame < surfaceCount ? 0 : surfaceCount;
            composer.Compose({*painters[surface], age}, state,
                             {Pictures().scenery.Sources(), Pictures().dogs.Sources()}, frame / 30);
            ASSERT_EQ(surfaces[surface], Compose(state, frame / 30)) << surfaceCount << " surfaces, frame " << frame;
        }
    }
}

TEST(Compose, UnchangedFrameChangesNothing)
{
    QImage surface(640, 480, QImage::Format_RGB32);
    QPainter painter(&surface);
    FrameComposer composer(GameFontFamily());
    const GameState state = EmptyRoad();
    const ScenePictures pictures{Pictures().scenery.Sources(), Pictures().dogs.Sources()};
    EXPECT_EQ(composer.Compose({painter}, state, pictures, 60).size(), 1U);  // the whole surface
    EXPECT_TRUE(composer.Compose({painter}, state, pictures, 60).empty());
    const auto afterRateChange = composer.Compose({painter}, state, pictures, 59);
    ASSERT_EQ(afterRateChange.size(), 1U);
    EXPECT_TRUE(QRect(0, 440, 100, 40).contains(afterRateChange[0]));
    composer.Invalidate();
    EXPECT_EQ(composer.Compose({painter}, state, pictures, 59)[0], QRect(0, 0, 640, 480));
}

TEST(Compose, WithoutPicturesTheFrameIsClearedToBlack)
{
    QImage surface(640, 480, QImage::Format_RGB32);
    surface.fill(Qt::white);
    QPainter painter(&surface);
    FrameComposer composer(GameFontFamily());
    composer.Compose({painter}, EmptyRoad(), {}, 0);
    EXPECT_EQ(surface.pixel(320, 240), 0xFF000000U);
    EXPECT_EQ(surface.pixel(639, 479), 0xFF000000U);
}
