/*
 * Reads the state of the game back out of a picture's pixels. Lift comes first for the position
 * reads: RoadMovedSinceReset and BikeX subtract it from the rows they sample, so that a bump does
 * not spoil them. Coordinates are those of the 640-wide logical picture, so PictureOrigin finds a
 * picture within a larger image and LogicalPixels reduces one drawn at a higher ratio. Where the
 * pixels contradict each other or show too little, the position reads return nothing instead of a
 * guess.
 */
#include "harness/Scene.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <set>

namespace {

constexpr int DarkLimit = 80;
constexpr int DogTolerance = 6;
constexpr int DogColumnMinimum = 2;
constexpr int DogGapColumns = 6;
constexpr int DogNarrowest = 12;
constexpr int BloodTolerance = 30;
// A dog's tongue is red too (some 70 pixels a dog), but a hit dog's blots cover far
// more, even with the handlebars over most of them.
constexpr int HitDogBloodPixels = 200;
// Rows of the handlebars' picture inside the stem, clear of the tube that curves down beside it.
constexpr std::array StemRowsInPicture{12, 22, 32, 42};
constexpr int StemShading = 2;

// Below the sun at the left, beyond the clouds at the right; posts, dogs and the
// dropping never come so far out at the horizon's height.
constexpr std::array HorizonColumns{20, 620};
constexpr int HorizonRow = 100;
constexpr int HorizonTolerance = 12;

constexpr int LogicalPictureWidth = 640;
constexpr QPoint SkyInPicture{290, 50};
constexpr QPoint VergesInPicture[] = {{20, 200}, {620, 200}};

constexpr int DashColumn = 320;
constexpr std::array ResetDashTops{250, 350};  // the ones no dog covers right after a reset
constexpr std::array ResetPostDistances{120, 240};
constexpr QPoint LeftPostBase{180, 80};
constexpr QPoint RightPostBase{430, 80};
constexpr double PostSlant = 0.63;
constexpr QPoint InsidePost{18, 25};
constexpr int PostTolerance = 2;

int Rounded(double value)
{
    return static_cast<int>(std::nearbyint(value));  // ties to even, as the game rounds
}

// Moves a post outwards and down along a slanted line from its base. At distance 120 the left post
// is 71 columns across and 97 rows down, which puts it at (109, 177); the right one mirrors it at
// (501, 177).
QPoint PostAt(QPoint base, int distance, bool leftSide)
{
    const int across = Rounded(distance * std::sin(PostSlant));
    return {leftSide ? base.x() - across : base.x() + across, Rounded(distance * std::cos(PostSlant)) + base.y()};
}

std::optional<int> DashShift(const QImage& picture, int resetTop, int maxShift, int lift)
{
    for (int shift = 0; shift <= maxShift; ++shift) {
        const int row = resetTop + shift - lift;
        // Only a dash's top edge fixes its position, as a pixel within the dash would fit many
        // shifts; hence the test of the row above. With resetTop 250, shift 4 and lift 10 the row
        // is 244. The caller's maxShift must keep the rows inside the picture: from 350, at most
        // 129 in 480 rows.
        if (picture.pixel(DashColumn, row) == Colour::Dash && picture.pixel(DashColumn, row - 1) != Colour::Dash)
            return shift;
    }
    return std::nullopt;
}

}  // namespace

// Each colour channel must be within the tolerance by itself; alpha is not compared.
bool Near(QRgb pixel, QRgb expected, int tolerance)
{
    return std::abs(qRed(pixel) - qRed(expected)) <= tolerance && std::abs(qGreen(pixel) - qGreen(expected)) <= tolerance
           && std::abs(qBlue(pixel) - qBlue(expected)) <= tolerance;
}

bool Dark(QRgb pixel)
{
    return qRed(pixel) < DarkLimit && qGreen(pixel) < DarkLimit && qBlue(pixel) < DarkLimit;
}

int CountNear(const QImage& picture, QRgb expected, int tolerance, const QRect& area)
{
    // Clipping keeps pixel() within the picture. An area wholly outside leaves an empty rectangle,
    // so the loops do not run and the count is 0.
    const QRect inside = area & picture.rect();
    int count = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += Near(picture.pixel(x, y), expected, tolerance) ? 1 : 0;
    }
    return count;
}

int DifferingPixels(const QImage& a, const QImage& b, const QRect& ignored)
{
    // Pictures of unequal size count as differing in every pixel of the first, so SameBut does not
    // take them for the same.
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (!ignored.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                ++count;
        }
    }
    return count;
}

bool SameBut(const QImage& a, const QImage& b, const QRect& ignored)
{
    return DifferingPixels(a, b, ignored) == 0;
}

std::optional<int> RoadMovedSinceReset(const QImage& picture, int maxShift)
{
    const std::optional<int> lift = Lift(picture);
    if (!lift)
        return std::nullopt;
    std::optional<int> shift;
    for (int top : ResetDashTops) {
        const std::optional<int> moved = DashShift(picture, top, maxShift, *lift);
        // Both dashes must have moved equally: 7 rows for one and 6 for the other means that this
        // is no plain shift from a reset.
        if (!moved || (shift && *shift != *moved))
            return std::nullopt;
        shift = moved;
    }
    for (int distance : ResetPostDistances) {
        for (const bool left : {true, false}) {
            // The four posts are looked for at the shift the dashes gave, at a point inside each
            // post and not on its edge. At shift 0 and no lift, the nearer left one is sampled at
            // (127, 202).
            const QPoint post
                = PostAt(left ? LeftPostBase : RightPostBase, distance + *shift, left) + InsidePost - QPoint(0, *lift);
            if (!Near(picture.pixel(post), Colour::PostFill, PostTolerance))
                return std::nullopt;
        }
    }
    return shift;
}

std::optional<QPoint> PictureOrigin(const QImage& screen, QSize size)
{
    const int ratio = size.width() / LogicalPictureWidth;
    QRect sky;
    for (int y = 0; y < screen.height(); ++y) {
        // Reading the lines directly needs 32-bit pixels, and the exact comparison needs their
        // alpha byte to be 0xff.
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            if (line[x] == Colour::Sky)
                sky |= QRect(x, y, 1, 1);
        }
    }
    const QRect picture(sky.topLeft(), size);
    // sky is the box around all sky pixels, so a single one beside the picture makes it too wide
    // and the search fails, as it does with no sky at all. The points checked next are scaled by
    // the ratio: at 2, the sky point (290, 50) is read at (580, 100).
    if (sky.width() != size.width() || !screen.rect().contains(picture)
        || screen.pixel(picture.topLeft() + SkyInPicture * ratio) != Colour::Sky)
        return std::nullopt;
    for (QPoint verge : VergesInPicture) {
        if (screen.pixel(picture.topLeft() + verge * ratio) != Colour::Verge)
            return std::nullopt;
    }
    return picture.topLeft();
}

QImage LogicalPixels(const QImage& picture, int ratio)
{
    if (ratio == 1)
        return picture;
    QImage logical(picture.size() / ratio, QImage::Format_RGB32);
    for (int y = 0; y < logical.height(); ++y) {
        for (int x = 0; x < logical.width(); ++x)
            logical.setPixel(x, y, picture.pixel(x * ratio, y * ratio));
    }
    return logical;
}

std::optional<int> Lift(const QImage& picture)
{
    std::optional<int> lift;
    for (int column : HorizonColumns) {
        for (int rows : {0, BumpRows}) {
            const int horizon = HorizonRow - rows;
            // The horizon is one row between sky and verge, so three rows must fit: 99, 100 and
            // 101 at rest, or 89, 90 and 91 in a bump.
            if (picture.pixel(column, horizon - 1) == Colour::Sky
                && Near(picture.pixel(column, horizon), Colour::Horizon, HorizonTolerance)
                && picture.pixel(column, horizon + 1) == Colour::Verge) {
                // One side is enough, since something may hide the other, but two sides at
                // different heights cancel the answer.
                if (lift && *lift != rows)
                    return std::nullopt;
                lift = rows;
            }
        }
    }
    return lift;
}

std::optional<int> BikeX(const QImage& picture)
{
    const std::optional<int> lift = Lift(picture);
    return lift ? BikeX(picture, *lift) : std::nullopt;
}

std::optional<int> BikeX(const QImage& picture, int lift)
{
    // A dog's outline can make a dark run as wide as the stem in one row, but not in all of them.
    std::set<int> candidates;
    bool firstRow = true;
    for (int rowInPicture : StemRowsInPicture) {
        const int row = HandlebarsY + rowInPicture - lift;
        // The stem's left edge: light to its left, then dark across its width but for the
        // lighter line its shading draws down it. Whatever touches its right side does not matter.
        const auto dark = [&](int x) { return x >= 0 && x < picture.width() && Dark(picture.pixel(x, row)); };
        std::set<int> inRow;
        for (int x = 0; x + StemWidth <= picture.width(); ++x) {
            // Two light columns must precede the edge, so that the dark column after a single
            // light line of shading does not pass for a new edge.
            if (!dark(x) || dark(x - 1) || dark(x - 2))
                continue;
            int darkColumns = 0;
            for (int across = 0; across < StemWidth; ++across)
                darkColumns += dark(x + across) ? 1 : 0;
            // At least 13 of the 15 columns must be dark. An edge at column 316 then gives a
            // handlebars' x of 316 - 66 = 250.
            if (darkColumns >= StemWidth - StemShading)
                inRow.insert(x - StemLeftInPicture);
        }
        // The first row supplies the candidates and each later row only removes some; filtering
        // from the start would leave the set empty for good.
        if (firstRow)
            candidates = inRow;
        else
            std::erase_if(candidates, [&](int x) { return !inRow.contains(x); });
        firstRow = false;
    }
    // With no candidate, or several that fit all four rows, the position is ambiguous.
    if (candidates.size() != 1)
        return std::nullopt;
    return *candidates.begin();
}

std::vector<std::pair<int, int>> DogSpans(const QImage& picture, int top, int bottom)
{
    std::vector<std::pair<int, int>> spans;
    int lastDogColumn = -DogGapColumns - 1;
    for (int x = 0; x < picture.width(); ++x) {
        // The row `bottom` itself is not included, as the rectangle is bottom - top rows high.
        const int count = CountNear(picture, Colour::Dog, DogTolerance, QRect(x, top, 1, bottom - top));
        if (count < DogColumnMinimum)
            continue;
        // Bridges small gaps within one dog: after column 110, column 116 still extends the span,
        // while 117 begins a new one.
        if (!spans.empty() && x - lastDogColumn <= DogGapColumns)
            spans.back().second = x;
        else
            spans.emplace_back(x, x);
        lastDogColumn = x;
    }
    // Ends are inclusive, so a span from 100 to 112 stays and one from 100 to 111 is dropped as
    // too narrow.
    std::erase_if(spans, [](const auto& span) { return span.second - span.first < DogNarrowest; });
    return spans;
}

bool HitDogShown(const QImage& picture)
{
    return CountNear(picture, Colour::Blood, BloodTolerance, picture.rect()) >= HitDogBloodPixels;
}

bool BumpShown(const QImage& picture)
{
    return UniformRowsAtBottom(picture) >= BumpRows;
}

int UniformRowsAtBottom(const QImage& picture)
{
    const QRgb background = picture.pixel(0, picture.height() - 1);
    for (int y = picture.height() - 1; y >= 0; --y) {
        for (int x = 0; x < picture.width(); ++x) {
            // The first differing pixel from below ends the count. In 480 rows, one at row 469
            // leaves rows 470 to 479, which gives 10, just enough for BumpShown.
            if (picture.pixel(x, y) != background)
                return picture.height() - 1 - y;
        }
    }
    return picture.height();
}
