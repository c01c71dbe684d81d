#include "BuiltPictures.h"

#include <gtest/gtest.h>

namespace {

bool Transparent(const QImage& source, int x, int y)
{
    return qAlpha(source.pixel(x, y)) == 0;
}

int KeyedPixels(const QImage& source)
{
    int keyed = 0;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            keyed += Transparent(source, x, y) ? 1 : 0;
    return keyed;
}

// First and last opaque column of a row.
std::pair<int, int> OpaqueSpan(const QImage& source, int y)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < source.width(); ++x) {
        if (!Transparent(source, x, y)) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return {first, last};
}

const BuiltPictures& Pictures()
{
    return BuiltPictures::Get();
}

}  // namespace

TEST(Artwork, EveryPictureHasItsCatalogueSize)
{
    const QSize scenery[] = {{640, 480}, {40, 50}, {10, 40}, {640, 101}, {140, 70}, {41, 31}};
    ASSERT_EQ(Pictures().scenery.Sources().size(), 6U);
    ASSERT_EQ(Pictures().dogs.Sources().size(), 2U);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_EQ(Pictures().scenery.Sources()[i].size(), scenery[i]) << "scenery " << i;
    for (const QImage& dog : Pictures().dogs.Sources())
        EXPECT_EQ(dog.size(), QSize(100, 100));
}

TEST(Artwork, RoadAndSkyAreWholeOpaqueCopies)
{
    for (Scenery picture : {Scenery::Road, Scenery::Sky}) {
        EXPECT_EQ(Pictures().Source(picture).format(), QImage::Format_RGB32);
        EXPECT_EQ(KeyedPixels(Pictures().Source(picture)), 0);
    }
}

TEST(Artwork, SkyStripMatchesTheRoadsSkyAndEndsInTheHorizon)
{
    const QImage& road = Pictures().Source(Scenery::Road);
    const QImage& sky = Pictures().Source(Scenery::Sky);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(sky.pixel(x, y), road.pixel(x, y)) << x << "," << y;
    for (int x = 0; x < 640; ++x)
        ASSERT_EQ(sky.pixel(x, 100), qRgb(8, 8, 8)) << x;
}

TEST(Artwork, RoadRunsBetweenItsEdgeLines)
{
    const QImage& road = Pictures().Source(Scenery::Road);
    const QRgb grey = qRgb(231, 231, 231);
    const QRgb verge = qRgb(9, 255, 8);
    for (int y : {110, 200, 300, 400, 470}) {
        const double left = 316 - 0.66 * y;
        const double right = 324 + 0.657 * y;
        EXPECT_EQ(road.pixel(320, y), grey) << y;
        EXPECT_EQ(road.pixel(static_cast<int>(left) + 4, y), grey) << y;
        EXPECT_EQ(road.pixel(static_cast<int>(right) - 4, y), grey) << y;
        if (left > 5) {
            EXPECT_EQ(road.pixel(static_cast<int>(left) - 5, y), verge) << y;
        }
        if (right < 634) {
            EXPECT_EQ(road.pixel(static_cast<int>(right) + 5, y), verge) << y;
        }
    }
}

TEST(Artwork, DashIsNarrowerInItsTopSixteenRows)
{
    const QImage& dash = Pictures().Source(Scenery::Dash);
    for (int y = 0; y < 40; ++y) {
        const bool narrow = y < 16;
        EXPECT_EQ(OpaqueSpan(dash, y), (narrow ? std::pair{1, 8} : std::pair{0, 9})) << y;
        EXPECT_EQ(dash.pixel(5, y), qRgb(255, 255, 255)) << y;
    }
}

TEST(Artwork, PostLeansRightOnAHiddenWhiteSurround)
{
    const QImage& post = Pictures().Source(Scenery::Post);
    EXPECT_TRUE(Transparent(post, 0, 0));
    EXPECT_TRUE(Transparent(post, 39, 49));
    EXPECT_EQ(OpaqueSpan(post, 5), (std::pair{9, 36}));
    EXPECT_EQ(OpaqueSpan(post, 49), (std::pair{2, 28}));
    EXPECT_EQ(post.pixel(18, 30), qRgb(230, 230, 230));
}

TEST(Artwork, SpritesAreKeyedOnlyOnTheirGreySurround)
{
    struct Case {
        QImage source;
        QPoint inside;
    };
    const Case cases[] = {
        {Pictures().Source(Scenery::Handlebars), {73, 30}},
        {Pictures().Source(Scenery::Dropping), {20, 20}},
        {Pictures().Source(DogPicture::Dog), {60, 55}},
        {Pictures().Source(DogPicture::HitDog), {75, 30}},
    };
    for (const Case& c : cases) {
        const QImage& source = c.source;
        EXPECT_TRUE(Transparent(source, 0, 0));
        EXPECT_FALSE(Transparent(source, c.inside.x(), c.inside.y()));
        EXPECT_GT(KeyedPixels(source), source.width() * source.height() / 5);
    }
}

TEST(Artwork, HandlebarStemIsBlackInTheWheelColumns)
{
    const QImage& bars = Pictures().Source(Scenery::Handlebars);
    for (int y : {30, 35}) {
        for (int x = 66; x <= 80; ++x) {
            EXPECT_FALSE(Transparent(bars, x, y)) << x << "," << y;
            EXPECT_LT(qGray(bars.pixel(x, y)), 80) << x << "," << y;
        }
        EXPECT_TRUE(Transparent(bars, 65, y)) << y;
        EXPECT_TRUE(Transparent(bars, 81, y)) << y;
    }
}

TEST(ColourKey, OnlyTheExactKeyBecomesTransparent)
{
    const QRgb key = qRgb(231, 231, 231);
    QImage picture(4, 1, QImage::Format_RGB32);
    picture.setPixel(0, 0, key);
    picture.setPixel(1, 0, qRgb(231, 231, 230));
    picture.setPixel(2, 0, qRgb(232, 231, 231));
    picture.setPixel(3, 0, qRgb(0, 0, 0));
    const QImage keyed = ColourKeyed(picture, key);
    EXPECT_EQ(keyed.pixel(0, 0), 0U);
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(keyed.pixel(x, 0), picture.pixel(x, 0)) << x;
    EXPECT_EQ(ColourKeyed(picture, qRgb(1, 2, 3)).format(), QImage::Format_RGB32);
}

TEST(ImageList, SourcesExistOnlyWhileTheSurfaceIsSetUp)
{
    TDXImageList list(DogCatalogue());
    EXPECT_TRUE(list.Sources().empty());
    list.Build(1.0);
    const QImage first = list.Sources()[0];
    list.Release();
    EXPECT_TRUE(list.Sources().empty());
    list.Build(1.0);
    EXPECT_EQ(list.Sources()[0], first);
}
