/*
 * Tells a start scene really drawn at ratio 2 from one drawn at ratio 1 and enlarged. Fixed points
 * are compared by colour first, which shows that the layout is right; an enlarged picture could
 * pass that too. Counting the non-uniform 2x2 blocks along known edges then settles the
 * resolution. Both tables hold logical coordinates, scaled by DenseRatio only when a pixel is
 * read.
 */
#include "DenseScene.h"

#include <gtest/gtest.h>

namespace {

struct Spot {
    const char* what;
    QPoint at;  // logical
    QRgb colour;
    int tolerance;
};

// Points of the start scene whose colour the artwork and the start positions fix.
constexpr Spot StartScene[] = {
    {"sky above the road", {290, 50}, Colour::Sky, 0},
    {"left verge", {20, 200}, Colour::Verge, 0},
    {"right verge", {620, 200}, Colour::Verge, 0},
    {"road", {200, 300}, Colour::Road, 0},
    {"dash at y 250", {320, 270}, Colour::Dash, 0},
    {"left post at (180, 80)", {198, 105}, Colour::PostFill, 2},
    {"dog 1 at (300, 140)", {360, 195}, Colour::Dog, 3},
    {"handlebar stem", {323, 430}, Colour::Black, 40},
};

struct Edge {
    const char* what;
    QRect area;  // logical
    // The road area is 300 rows high, so 300 asks for one mixed block per row on average.
    int blocksAtLeast;
};

// A picture drawn at ratio 1 and doubled is made of uniform 2x2 blocks; the
// game's own edges and glyphs at ratio 2 run through them.
constexpr Edge Edges[] = {
    {"the road's left edge", {60, 150, 160, 300}, 300},
    {"the sun's outline", {3, 1, 174, 97}, 2000},
    {"the points", {200, 0, 80, 18}, 60},
};

int MixedBlocks(const QImage& picture, const QRect& logical)
{
    int mixed = 0;
    // QRect's bottom() and right() are inclusive, hence <=: an 80x18 area gives 1440 blocks.
    for (int y = logical.top(); y <= logical.bottom(); ++y) {
        for (int x = logical.left(); x <= logical.right(); ++x) {
            const QRgb corner = picture.pixel(DenseRatio * x, DenseRatio * y);
            const bool uniform = picture.pixel(DenseRatio * x + 1, DenseRatio * y) == corner
                && picture.pixel(DenseRatio * x, DenseRatio * y + 1) == corner
                && picture.pixel(DenseRatio * x + 1, DenseRatio * y + 1) == corner;
            mixed += uniform ? 0 : 1;
        }
    }
    return mixed;
}

}  // namespace

void ExpectDenseStartScene(const QImage& picture)
{
    // A wrong size returns here, before any pixel is read out of range; the calling test still
    // goes on.
    ASSERT_EQ(picture.size(), DensePicture);
    for (const Spot& spot : StartScene) {
        // All four pixels of the logical point must match: (320, 270) reads (640, 540) to (641,
        // 541).
        for (const QPoint& part : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(1, 1)}) {
            const QRgb pixel = picture.pixel(spot.at * DenseRatio + part);
            EXPECT_TRUE(Near(pixel, spot.colour, spot.tolerance))
                << spot.what << ": (" << qRed(pixel) << ", " << qGreen(pixel) << ", " << qBlue(pixel) << ")";
        }
    }
    for (const Edge& edge : Edges)
        EXPECT_GE(MixedBlocks(picture, edge.area), edge.blocksAtLeast) << edge.what << ": doubled pixels";
}
