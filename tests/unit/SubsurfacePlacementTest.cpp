#include "display/SubsurfacePlacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>

namespace {

constexpr QSize Logical{640, 480};
constexpr QRect Whole{QPoint(), Logical};
constexpr QRect Bumped{0, 10, 640, 470};  // lifted 10 pixels inside its parent: the top ones do not show
constexpr QPoint BelowTheMenuBar{0, 18};
constexpr QPoint BumpedBelowTheMenuBar{0, 8};
// Qt's own decoration on weston, in units of the window's surface, whatever its scale factor.
constexpr QMargins Decoration{3, 30, 3, 3};

struct Case {
    const char* what;
    qreal ratio;
    int bufferScale;
    QRect visible;
    QPoint origin;
    QRect shown;
    QPoint position;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.what;
}

class PlacingTheSubsurface : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(PlacingTheSubsurface, ShowsWholeUnitsOfThePictureWhereTheWidgetIs)
{
    const Case& c = GetParam();
    const DeviceScale scale(c.ratio);
    const SubsurfacePlacement placement
        = PlaceSubsurface(c.visible, c.origin, Decoration, scale, c.bufferScale, scale.Size(Logical));
    EXPECT_EQ(placement.shown, c.shown);
    EXPECT_EQ(placement.position, c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, PlacingTheSubsurface,
    testing::Values(
        Case{"ratio 1", 1.0, 1, Whole, BelowTheMenuBar, {0, 0, 640, 480}, {3, 48}},
        Case{"ratio 1, bumped", 1.0, 1, Bumped, BumpedBelowTheMenuBar, {0, 10, 640, 470}, {3, 48}},
        // weston at scale 2: Qt's window counts in the output's units, two device pixels a side.
        Case{"output scale 2", 2.0, 2, Whole, BelowTheMenuBar, {0, 0, 1280, 960}, {3, 48}},
        Case{"output scale 2, bumped", 2.0, 2, Bumped, BumpedBelowTheMenuBar, {0, 20, 1280, 940}, {3, 48}},
        Case{"output scale 3, bumped", 3.0, 3, Bumped, BumpedBelowTheMenuBar, {0, 30, 1920, 1410}, {3, 48}},
        // QT_SCALE_FACTOR=2 on a scale-1 output: the window's units are device pixels.
        Case{"scale factor 2", 2.0, 1, Whole, BelowTheMenuBar, {0, 0, 1280, 960}, {3, 66}},
        Case{"scale factor 2, bumped", 2.0, 1, Bumped, BumpedBelowTheMenuBar, {0, 20, 1280, 940}, {3, 66}},
        Case{"scale factor 1.5", 1.5, 1, Whole, BelowTheMenuBar, {0, 0, 960, 720}, {3, 57}},
        Case{"scale factor 1.25, bumped", 1.25, 1, Bumped, BumpedBelowTheMenuBar, {0, 12, 800, 588}, {3, 52}},
        // Both: the widget starts at device row 45 of the window's inside, half a unit down,
        // so the first whole unit starts a row lower and the last ends a row higher.
        Case{"scale factor 1.25 on output scale 2", 2.5, 2, Whole, BelowTheMenuBar, {0, 1, 1600, 1198}, {3, 53}},
        Case{"scale factor 1.25 on output scale 2, bumped", 2.5, 2, Bumped, BumpedBelowTheMenuBar,
             {0, 26, 1600, 1174}, {3, 53}},
        Case{"scale factor 1.5 on output scale 2", 3.0, 2, Whole, BelowTheMenuBar, {0, 0, 1920, 1440}, {3, 57}}),
    [](const auto& info) {
        std::string name = info.param.what;
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(PlacingTheSubsurface, ShowsNothingWhereNoWholeUnitShows)
{
    const DeviceScale scale(2.5);
    EXPECT_TRUE(PlaceSubsurface({}, BelowTheMenuBar, Decoration, scale, 2, scale.Size(Logical)).shown.isEmpty());
    // One logical row at 2.5 is 2 or 3 device pixels; from row 45 on, the one whole unit is rows 46 and 47.
    EXPECT_EQ(PlaceSubsurface({0, 0, 640, 1}, BelowTheMenuBar, Decoration, scale, 2, scale.Size(Logical)).shown,
              QRect(0, 1, 1600, 2));
}
