#include "BuiltPictures.h"
#include "assets/Fonts.h"
#include "compose/FrameComposer.h"
#include "game/Random.h"

#include <QPainter>
#include <QRegion>

#include <cstdlib>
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

// The scene of a new run, before anything moved.
GameState StartScene()
{
    GameState state;
    Random random([] { return std::uint64_t{3}; });
    ResetScene(state, random);
    return state;
}

// The surface of `height` logical rows at a pixel ratio, in device pixels.
QSize DeviceSize(qreal ratio, int height = 480)
{
    return (QSizeF(640, height) * ratio).toSize();
}

// Composes on the usual surface, or on a taller one to see what falls below it.
QImage Compose(const GameState& state, std::int32_t fps = 0, int height = 480, qreal ratio = 1.0)
{
    QImage frame(DeviceSize(ratio, height), QImage::Format_RGB32);
    frame.fill(0U);
    QPainter painter(&frame);
    FrameComposer composer(GameFontFamily());
    composer.SetPixelRatio(ratio);
    composer.Compose({painter}, state, BuiltPictures::Get(ratio).Scene(), fps);
    return frame;
}

QImage ComposeAt(qreal ratio, const GameState& state, std::int32_t fps = 0)
{
    return Compose(state, fps, 480, ratio);
}

QFont TextFont(int pixels)
{
    QFont font(GameFontFamily());
    font.setPixelSize(pixels);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// Plain text output: the top-left corner of the first character cell goes to `at`.
void Write(QPainter& painter, int pixels, QPoint at, QColor colour, const QString& text)
{
    const QFont font = TextFont(pixels);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(QPointF(at) + QPointF(0, QFontMetricsF(font).ascent()), text);
}

// The rules' drawing order done plainly, the whole frame at once and every position
// times a whole ratio, with the pictures and fonts of that ratio.
QImage DrawnPlainly(const GameState& state, std::int32_t fps, int ratio)
{
    const BuiltPictures& pictures = BuiltPictures::Get(ratio);
    QImage frame(DeviceSize(ratio), QImage::Format_RGB32);
    frame.fill(Qt::black);
    QPainter painter(&frame);
    auto draw = [&](const QImage& picture, QPoint at) { painter.drawImage(at * ratio, picture); };
    draw(pictures.Source(Scenery::Road), {0, 0});
    for (std::int32_t y : state.Dashes)
        draw(pictures.Source(Scenery::Dash), {315, y});
    draw(pictures.Source(Scenery::Sky), {0, 0});
    for (std::size_t i = 0; i < state.Posts.size(); ++i)
        draw(pictures.Source(Scenery::Post), PostPosition(state.Posts[i], IsLeftPost(i)));
    if (state.DroppingY >= 90 && state.DroppingY <= 500)
        draw(pictures.Source(Scenery::Dropping), {state.DroppingX, state.DroppingY});
    for (const TDog& dog : state.Dogs) {
        if (dog.Y >= 70)
            draw(pictures.Source(dog.Hit ? DogPicture::HitDog : DogPicture::Dog), {dog.X, dog.Y});
    }
    draw(pictures.Source(Scenery::Handlebars), {state.BikeX, 410});
    Write(painter, 16 * ratio, QPoint(200, 0) * ratio, Qt::black, QStringLiteral("Body: %1").arg(state.Score));
    Write(painter, 7 * ratio, QPoint(2, 465) * ratio, Qt::white, QStringLiteral("FPS: %1").arg(fps));
    return frame;
}

// A game under way: every kind of picture on screen, one dog hit, the points below zero.
GameState UnderWay()
{
    GameState state = StartScene();
    state.Dogs = {TDog{280, 200, false}, TDog{330, 380, true}};
    state.DroppingX = 300;
    state.DroppingY = 300;
    state.BikeX = 290;
    state.Score = -1230;
    return state;
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Does the frame show the opaque pixels of `source` placed at `at`, wherever they fall on it?
bool Shows(const QImage& frame, const QImage& source, QPoint at, const QRegion& region = QRect(0, 0, 640, 600))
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
    // Everywhere but under the frame-rate text in the bottom left corner.
    const QRegion uncovered = QRegion(0, 0, 640, 480) - QRegion(0, 460, 40, 20);
    for (std::int32_t x : {-20, 250, 520}) {
        GameState state = EmptyRoad();
        state.BikeX = x;
        EXPECT_TRUE(Shows(Compose(state), bars, {x, 410}, uncovered)) << x;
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

TEST(Compose, TextsLieExactlyAtTheirCorners)
{
    // Around each text the frame is the bare road and sky with that text written
    // plainly at its corner, in its size and colour, so a pixel off either way shows.
    // Denser, corner and size are the nearest device pixels to them times the ratio.
    struct Text {
        QString words;
        QColor colour;
        QRectF around;  // logical
    };
    const Text points{QStringLiteral("Body: -1230"), Qt::black, {150, 0, 300, 40}};
    const Text frameRate{QStringLiteral("FPS: 61"), Qt::white, {0, 440, 100, 40}};
    struct Case {
        const Text& text;
        qreal ratio;
        QPoint corner;  // device pixels
        int pixels;
    };
    const Case cases[] = {
        {points, 1.0, {200, 0}, 16}, {frameRate, 1.0, {2, 465}, 7},
        {points, 1.5, {300, 0}, 24}, {frameRate, 1.5, {3, 698}, 11},
        {points, 2.0, {400, 0}, 32}, {frameRate, 2.0, {4, 930}, 14},
    };
    GameState state = EmptyRoad();
    state.Score = -1230;
    for (const Case& c : cases) {
        const QImage frame = ComposeAt(c.ratio, state, 61);
        const BuiltPictures& pictures = BuiltPictures::Get(c.ratio);
        QImage expected(frame.size(), QImage::Format_RGB32);
        QPainter painter(&expected);
        painter.drawImage(0, 0, pictures.Source(Scenery::Road));
        painter.drawImage(0, 0, pictures.Source(Scenery::Sky));
        const QImage bare = expected.copy();
        Write(painter, c.pixels, c.corner, c.text.colour, c.text.words);
        painter.end();
        const QRect area = QRectF(c.text.around.topLeft() * c.ratio, c.text.around.size() * c.ratio).toRect();
        ASSERT_NE(expected.copy(area), bare.copy(area)) << "the font writes nothing";
        EXPECT_EQ(frame.copy(area), expected.copy(area)) << c.text.words.toStdString() << " at " << c.ratio;
    }
}

TEST(Compose, NumbersReadAsPlainText)
{
    // The pre-shaped glyphs must give what ordinary text output gives for the same string.
    for (std::int32_t score : {0, 7, -90, 1230, -2147483647 - 1}) {
        QImage fast(300, 20, QImage::Format_RGB32);
        QImage plain(300, 20, QImage::Format_RGB32);
        fast.fill(Qt::white);
        plain.fill(Qt::white);
        {
            QPainter painter(&fast);
            GlyphText text(TextFont(16), QStringLiteral("Body: "));
            text.Draw(painter, {0, 0}, score, QPen(Qt::black));
        }
        {
            QPainter painter(&plain);
            Write(painter, 16, {0, 0}, Qt::black, QStringLiteral("Body: %1").arg(score));
        }
        EXPECT_EQ(fast, plain) << score;
    }
}

TEST(Compose, FramesDrawnOnEarlierOnesMatchWholeFrames)
{
    // A game played for a while, with hits, restarts, steering and changing numbers:
    // each frame drawn over an earlier one must equal the same frame drawn whole,
    // on one surface and on two that take turns, also where a changed logical area
    // ends inside a device pixel.
    for (auto [ratio, surfaceCount] : {std::pair{1.0, 1}, {1.0, 2}, {1.25, 2}, {1.5, 2}, {2.0, 2}}) {
        Random random([] { return std::uint64_t{5}; });
        Random player([] { return std::uint64_t{6}; });
        GameState state;
        NewGame(state, random);
        state.Speed = 7;     // the scenery wraps often
        state.DogPace = 40;  // dogs run down the road and start again

        std::array<QImage, 2> surfaces;
        std::array<std::unique_ptr<QPainter>, 2> painters;
        for (int i = 0; i < surfaceCount; ++i) {
            surfaces[i] = QImage(DeviceSize(ratio), QImage::Format_RGB32);
            surfaces[i].fill(0U);
            painters[i] = std::make_unique<QPainter>(&surfaces[i]);
        }
        FrameComposer composer(GameFontFamily());
        composer.SetPixelRatio(ratio);
        for (int frame = 0; frame < 400; ++frame) {
            StepWorld(state, random, {player(3) == 0, player(3) == 0});
            if (frame % 50 == 0)
                state.Score = -state.Score - 5;
            const int surface = frame % surfaceCount;
            const int age = frame < surfaceCount ? 0 : surfaceCount;
            composer.Compose({*painters[surface], age}, state, BuiltPictures::Get(ratio).Scene(), frame / 30);
            ASSERT_EQ(surfaces[surface], ComposeAt(ratio, state, frame / 30))
                << surfaceCount << " surfaces at " << ratio << ", frame " << frame;
        }
    }
}

TEST(Compose, UnchangedFrameChangesNothing)
{
    // The changed areas are logical at every ratio.
    for (qreal ratio : {1.0, 2.0}) {
        QImage surface(DeviceSize(ratio), QImage::Format_RGB32);
        QPainter painter(&surface);
        FrameComposer composer(GameFontFamily());
        composer.SetPixelRatio(ratio);
        const GameState state = EmptyRoad();
        const ScenePictures pictures = BuiltPictures::Get(ratio).Scene();
        EXPECT_EQ(composer.Compose({painter}, state, pictures, 60).size(), 1U);  // the whole surface
        EXPECT_TRUE(composer.Compose({painter}, state, pictures, 60).empty());
        const auto afterRateChange = composer.Compose({painter}, state, pictures, 59);
        ASSERT_EQ(afterRateChange.size(), 1U);
        EXPECT_TRUE(QRect(0, 440, 100, 40).contains(afterRateChange[0])) << ratio;
        composer.Invalidate();
        EXPECT_EQ(composer.Compose({painter}, state, pictures, 59)[0], QRect(0, 0, 640, 480)) << ratio;
    }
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

TEST(Compose, AtWholeRatiosEveryLayerLiesAtItsPositionTimesTheRatio)
{
    // At ratio 1 this is the frame as the rules draw it; denser, the same drawing
    // with every position multiplied and the pictures and texts made for the ratio.
    GameState clipped = EmptyRoad();
    clipped.BikeX = -20;
    clipped.Posts[0].Dist = 360;
    clipped.Dashes[0] = 62;
    for (int ratio : {1, 2, 3}) {
        for (const GameState& state : {StartScene(), UnderWay(), clipped})
            EXPECT_EQ(ComposeAt(ratio, state, 60), DrawnPlainly(state, 60, ratio)) << ratio;
    }
}

TEST(Compose, AtWholeRatiosTheCheckpointsOfTheRulesKeepTheirColours)
{
    struct Spot {
        const char* what;
        QPoint at;
        int tolerance;  // the dog and the handlebars are shaded
    };
    // In the start scene: dashes at 50, 150, 250, ...; posts from (180, 80) and (430, 80);
    // dog 1 at (300, 140); the handlebars at (250, 410).
    const Spot spots[] = {
        {"sky above the road", {290, 50}, 0},
        {"sky right of the posts", {500, 85}, 0},
        {"horizon row", {100, 100}, 0},
        {"horizon row on the right", {600, 100}, 0},
        {"left verge", {20, 200}, 0},
        {"right verge", {620, 200}, 0},
        {"road", {200, 300}, 0},
        {"road between two dashes", {320, 320}, 0},
        {"road where a dash hides under the sky", {320, 120}, 0},
        {"dash, middle", {320, 270}, 0},
        {"dash, left column of its wide part", {315, 280}, 0},
        {"dash, right column of its wide part", {324, 280}, 0},
        {"road left of the dash", {314, 280}, 0},
        {"narrow top of the dash", {315, 255}, 0},
        {"left post", {198, 105}, 0},
        {"right post", {519, 202}, 0},
        {"dog", {360, 195}, 3},
        {"handlebar stem", {323, 430}, 12},
        {"left sleeve", {271, 445}, 6},
    };
    const QImage plain = Compose(StartScene());
    for (int ratio : {2, 3}) {
        const QImage dense = ComposeAt(ratio, StartScene());
        for (const Spot& spot : spots) {
            for (int dy = 0; dy < ratio; ++dy) {
                for (int dx = 0; dx < ratio; ++dx) {
                    const QPoint at = spot.at * ratio + QPoint(dx, dy);
                    EXPECT_TRUE(Near(dense.pixel(at), plain.pixel(spot.at), spot.tolerance))
                        << spot.what << " at " << ratio << ": " << std::hex << dense.pixel(at) << " against "
                        << plain.pixel(spot.at);
                }
            }
        }
    }
}

TEST(Compose, AtRatioTwoEdgesAreDrawnFinerThanDoubledPixels)
{
    // A picture drawn at ratio 1 and doubled is made of uniform 2x2 blocks. Drawn at
    // ratio 2, its smooth edges and the texts' outlines run through such blocks.
    struct Case {
        const char* what;
        QRect area;  // logical
        int blocksAtLeast;
    };
    const Case cases[] = {
        {"the road's left edge", {60, 150, 160, 300}, 300},  // two or more in every row it crosses
        {"the road's right edge", {420, 150, 160, 300}, 300},
        {"the sun's outline", {3, 1, 174, 97}, 2000},
        {"the dog", {300, 140, 100, 100}, 1000},
        {"the handlebars", {250, 410, 140, 70}, 1000},
        {"the points", {200, 0, 80, 18}, 60},
    };
    const QImage frame = ComposeAt(2, StartScene());
    for (const Case& c : cases) {
        int blocks = 0;
        for (int y = c.area.top(); y <= c.area.bottom(); ++y) {
            for (int x = c.area.left(); x <= c.area.right(); ++x) {
                const QRgb corner = frame.pixel(2 * x, 2 * y);
                blocks += frame.pixel(2 * x + 1, 2 * y) != corner || frame.pixel(2 * x, 2 * y + 1) != corner
                        || frame.pixel(2 * x + 1, 2 * y + 1) != corner
                    ? 1
                    : 0;
            }
        }
        EXPECT_GE(blocks, c.blocksAtLeast) << c.what;
    }
}

TEST(Compose, FractionalRatiosFillTheLogicalAreaExactly)
{
    // The picture covers the surface of the ratio's device size to its last pixel: no
    // pixel keeps what was there before, and nowhere does the black of the clear show.
    struct Case {
        qreal ratio;
        QSize device;
    };
    const Case cases[] = {{1.25, {800, 600}}, {1.5, {960, 720}}, {1.75, {1120, 840}}};
    constexpr QRgb Before = 0xFFFF00FF;
    GameState state = EmptyRoad();
    state.BikeX = 250;  // the handlebars' black lines reach the bottom row from 250 to 390
    for (const Case& c : cases) {
        QImage frame(c.device, QImage::Format_RGB32);
        frame.fill(Before);
        QPainter painter(&frame);
        FrameComposer composer(GameFontFamily());
        composer.SetPixelRatio(c.ratio);
        composer.Compose({painter}, state, BuiltPictures::Get(c.ratio).Scene(), 60);
        painter.end();
        int untouched = 0;
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x)
                untouched += frame.pixel(x, y) == Before ? 1 : 0;
        EXPECT_EQ(untouched, 0) << c.ratio;
        for (int x = 0; x < frame.width(); ++x) {
            EXPECT_NE(frame.pixel(x, 0), 0xFF000000U) << x << " at " << c.ratio;
            if (x < 250 * c.ratio || x >= 390 * c.ratio) {
                EXPECT_NE(frame.pixel(x, frame.height() - 1), 0xFF000000U) << x << " at " << c.ratio;
            }
        }
        for (int y = 0; y < frame.height(); ++y) {
            EXPECT_NE(frame.pixel(0, y), 0xFF000000U) << y << " at " << c.ratio;
            EXPECT_NE(frame.pixel(frame.width() - 1, y), 0xFF000000U) << y << " at " << c.ratio;
        }
    }
}

