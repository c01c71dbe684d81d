/*
 * Checks the pictures the game draws from, pixel by pixel: their sizes, which pixels are
 * transparent, and where edges and colours lie at several pixel ratios. The helpers measure
 * transparency, spans and colours, and the tests compare those measures with fixed numbers or with
 * the same picture at ratio 1. The picture tests read the sets cached by BuiltPictures::Get, which
 * are const and shared for the whole program. The list tests at the end make their own list
 * instead, because they release and rebuild it.
 */
#include "BuiltPictures.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

namespace {

bool Transparent(const QImage& source, int x, int y)
{
    // An image without an alpha channel reads as alpha 255, so a picture that was never keyed
    // counts as opaque throughout.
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
    // A row without opaque pixels keeps -1 for both ends. Gaps between the two ends go unnoticed.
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

// Whether the pixels within two of this one are all transparent.
bool KeyedAround(const QImage& source, int x, int y)
{
    constexpr int Reach = 2;
    for (int dy = -Reach; dy <= Reach; ++dy) {
        for (int dx = -Reach; dx <= Reach; ++dx) {
            const QPoint at(x + dx, y + dy);
            // Positions outside the picture are skipped, so they count as transparent and a
            // surround pixel on the very border can still qualify.
            if (source.rect().contains(at) && !Transparent(source, at.x(), at.y()))
                return false;
        }
    }
    return true;
}

// The transparent pixels that reach the border through transparent pixels.
int SurroundPixels(const QImage& source)
{
    std::vector<bool> reached(static_cast<std::size_t>(source.width() * source.height()));
    std::vector<QPoint> next;
    // Outside the picture the index is meaningless: (-1, 1) gives the last pixel of row 0. The
    // bounds check must therefore come before the lookup in `reached`. A pixel is marked when it
    // is queued, not when it is taken out, so it is counted once even if several neighbours or
    // both border loops visit it.
    auto visit = [&](int x, int y) {
        const auto at = static_cast<std::size_t>(y * source.width() + x);
        if (source.rect().contains(x, y) && !reached[at] && Transparent(source, x, y)) {
            reached[at] = true;
            next.emplace_back(x, y);
        }
    };
    for (int x = 0; x < source.width(); ++x) {
        visit(x, 0);
        visit(x, source.height() - 1);
    }
    for (int y = 0; y < source.height(); ++y) {
        visit(0, y);
        visit(source.width() - 1, y);
    }
    int count = 0;
    // The fill spreads to the four direct neighbours only. Transparent pixels that touch the
    // surround just at a corner are not reached.
    while (!next.empty()) {
        const QPoint at = next.back();
        next.pop_back();
        ++count;
        visit(at.x() - 1, at.y());
        visit(at.x() + 1, at.y());
        visit(at.x(), at.y() - 1);
        visit(at.x(), at.y() + 1);
    }
    return count;
}

// The colours of the opaque pixels.
std::set<QRgb> Colours(const QImage& source)
{
    std::set<QRgb> colours;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            if (!Transparent(source, x, y))
                colours.insert(source.pixel(x, y));
    return colours;
}

const BuiltPictures& Pictures()
{
    return BuiltPictures::Get();
}

// Dense screens as they come: fractional ratios of desktop scaling and whole ones.
constexpr qreal Ratios[] = {1.25, 1.5, 1.75, 2.0, 3.0};

}  // namespace

TEST(Artwork, EveryPictureHasItsCatalogueSize)
{
    // In device pixels: the catalogue's sizes times the ratio, rounded to whole pixels.
    struct Case {
        qreal ratio;
        std::array<QSize, 6> scenery;
        QSize dog;
    };
    // Halves round up: at 1.5 the sky's 101 rows make 151.5, so 152, and 41 by 31 becomes 62 by
    // 47. The scenery sizes stand in the order of the list's sources.
    const Case cases[] = {
        {1.0, {{{640, 480}, {40, 50}, {10, 40}, {640, 101}, {140, 70}, {41, 31}}}, {100, 100}},
        {1.5, {{{960, 720}, {60, 75}, {15, 60}, {960, 152}, {210, 105}, {62, 47}}}, {150, 150}},
        {2.0, {{{1280, 960}, {80, 100}, {20, 80}, {1280, 202}, {280, 140}, {82, 62}}}, {200, 200}},
    };
    for (const Case& c : cases) {
        const BuiltPictures& pictures = BuiltPictures::Get(c.ratio);
        // These stop the test before the loops, which would otherwise index past a short list or
        // pass without checking anything on an empty one.
        ASSERT_EQ(pictures.scenery.Sources().size(), 6U);
        ASSERT_EQ(pictures.dogs.Sources().size(), 2U);
        for (std::size_t i = 0; i < 6; ++i)
            EXPECT_EQ(pictures.scenery.Sources()[i].size(), c.scenery[i]) << "scenery " << i << " at " << c.ratio;
        for (const QImage& dog : pictures.dogs.Sources())
            EXPECT_EQ(dog.size(), c.dog) << c.ratio;
    }
}

TEST(Artwork, RoadAndSkyAreWholeOpaqueCopies)
{
    for (qreal ratio : Ratios) {
        for (Scenery picture : {Scenery::Road, Scenery::Sky}) {
            EXPECT_EQ(BuiltPictures::Get(ratio).Source(picture).format(), QImage::Format_RGB32) << ratio;
            EXPECT_EQ(KeyedPixels(BuiltPictures::Get(ratio).Source(picture)), 0) << ratio;
        }
    }
}

TEST(Artwork, SurroundStaysClearAtEveryRatio)
{
    // Rasterised finer, a picture's soft edge shades into the key over fewer logical
    // pixels, never more: where it is keyed at ratio 1 well away from its edges, it
    // is keyed at every ratio, with no fringe spreading into the surround.
    const std::vector<QImage> plain = Pictures().All();
    for (qreal ratio : Ratios) {
        const std::vector<QImage> fine = BuiltPictures::Get(ratio).All();
        for (std::size_t i = 0; i < plain.size(); ++i) {
            int fringe = 0;
            for (int y = 0; y < fine[i].height(); ++y) {
                for (int x = 0; x < fine[i].width(); ++x) {
                    // The logical pixel under this device pixel's centre.
                    const int lx = (2 * x + 1) * plain[i].width() / (2 * fine[i].width());
                    // Whole-number arithmetic keeps the result inside the plain picture. For 40
                    // pixels drawn as 60, device column 1 gives 3 * 40 / 120 = 1 and the last
                    // column, 59, gives 119 * 40 / 120 = 39.
                    const int ly = (2 * y + 1) * plain[i].height() / (2 * fine[i].height());
                    fringe += KeyedAround(plain[i], lx, ly) && !Transparent(fine[i], x, y) ? 1 : 0;
                }
            }
            EXPECT_EQ(fringe, 0) << "picture " << i << " at " << ratio;
        }
    }
}

TEST(Artwork, KeyColourLiesOnlyInTheSurround)
{
    // Every transparent pixel is part of the surround, which reaches the picture's
    // border: a pixel of key colour inside a picture would be a hole the road shows through.
    for (qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0}) {
        const std::vector<QImage> pictures = BuiltPictures::Get(ratio).All();
        for (std::size_t i = 0; i < pictures.size(); ++i)
            EXPECT_EQ(KeyedPixels(pictures[i]), SurroundPixels(pictures[i])) << "picture " << i << " at " << ratio;
    }
}

TEST(Artwork, PostAndDashKeepHardEdgesAtEveryRatio)
{
    // Drawn on the pixel grid, they show only their own colours at any ratio, never a
    // shade between a colour and the key.
    for (Scenery picture : {Scenery::Post, Scenery::Dash}) {
        // Transparent pixels are left out, so the key is not among these colours. The check runs
        // one way: a denser picture may lack one of them but may not add another.
        const std::set<QRgb> own = Colours(Pictures().Source(picture));
        for (qreal ratio : Ratios) {
            for (QRgb colour : Colours(BuiltPictures::Get(ratio).Source(picture)))
                EXPECT_TRUE(own.contains(colour)) << std::hex << colour << " at " << ratio;
        }
    }
}

TEST(Artwork, SkyStripMatchesTheRoadsSkyAndEndsInTheHorizon)
{
    const QImage& road = Pictures().Source(Scenery::Road);
    const QImage& sky = Pictures().Source(Scenery::Sky);
    // The strip is drawn over the road and its dashes, so it must repeat the road's sky exactly or
    // it would show. Row 100 is its last: a dash at 62 covers rows 62 to 101 and shows only in row
    // 101.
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
        // At row 200 the edges lie at 184 and 455.4, so grey is expected at 188 and 451 and verge
        // at 179 and 460. The few pixels of margin keep the smoothed edge itself out of the test.
        const double left = 316 - 0.66 * y;
        const double right = 324 + 0.657 * y;
        EXPECT_EQ(road.pixel(320, y), grey) << y;
        EXPECT_EQ(road.pixel(static_cast<int>(left) + 4, y), grey) << y;
        EXPECT_EQ(road.pixel(static_cast<int>(right) - 4, y), grey) << y;
        // The two conditions keep the verge probes inside the 640 columns. At row 470 the edges
        // are 5.8 and 632.79, and the probes land on columns 0 and 637.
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
    // The span starts at column 9 near the top and at column 2 in the bottom row, which is the
    // lean to the right.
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
        // More than a fifth must be keyed, over 2000 pixels for a dog of 100 by 100. The corner
        // alone would also pass if only a few pixels were transparent.
        EXPECT_GT(KeyedPixels(source), source.width() * source.height() / 5);
    }
}

TEST(Artwork, HandlebarStemIsBlackInTheWheelColumns)
{
    const QImage& bars = Pictures().Source(Scenery::Handlebars);
    for (int y : {30, 35}) {
        // Together with the transparent columns 65 and 81, this fixes the stem at exactly 15
        // columns in both rows. The limit on the grey value leaves room for shading.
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
    // This pixel and the next differ from the key by one step in a single channel, so any
    // tolerance in the comparison would show.
    picture.setPixel(1, 0, qRgb(231, 231, 230));
    picture.setPixel(2, 0, qRgb(232, 231, 231));
    picture.setPixel(3, 0, qRgb(0, 0, 0));
    const QImage keyed = ColourKeyed(picture, key);
    // Zero means that the colour channels are cleared along with the alpha.
    EXPECT_EQ(keyed.pixel(0, 0), 0U);
    for (int x = 1; x < 4; ++x)
        EXPECT_EQ(keyed.pixel(x, 0), picture.pixel(x, 0)) << x;
    // A key that occurs nowhere in the picture leaves the format without alpha.
    EXPECT_EQ(ColourKeyed(picture, qRgb(1, 2, 3)).format(), QImage::Format_RGB32);
}

TEST(ImageList, SourcesExistOnlyWhileTheSurfaceIsSetUp)
{
    TDXImageList list(DogCatalogue());
    EXPECT_TRUE(list.Sources().empty());
    list.Build(1.0);
    // Held by value, because the list drops its sources on release. The copy keeps its pixels for
    // the comparison after the rebuild.
    const QImage first = list.Sources()[0];
    list.Release();
    EXPECT_TRUE(list.Sources().empty());
    list.Build(1.0);
    EXPECT_EQ(list.Sources()[0], first);
}

TEST(ImageList, SourcesAreBuiltForTheRatioOfTheSurface)
{
    // A window moved to a screen of another ratio and back gets its pictures again as they were.
    TDXImageList list(DogCatalogue());
    list.Build(1.0);
    const QImage plain = list.Sources()[0];
    // Building again without a release in between must replace the sources, not add to them or
    // keep the old size.
    list.Build(2.0);
    EXPECT_EQ(list.Sources()[0].size(), QSize(200, 200));
    EXPECT_EQ(list.Picture(0).size(), QSize(200, 200));
    list.Build(1.0);
    // Compares the pixels, not just the size, so nothing of the pictures at ratio 2 may carry
    // over.
    EXPECT_EQ(list.Sources()[0], plain);
}
