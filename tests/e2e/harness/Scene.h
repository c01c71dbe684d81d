#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRgb>

#include <optional>
#include <vector>

// What the rules say about the 640x480 picture, and how to read it back.

namespace Colour {
inline constexpr QRgb Sky = 0xff45bdf1;       // 69, 189, 241
inline constexpr QRgb Verge = 0xff09ff08;     // 9, 255, 8
inline constexpr QRgb Road = 0xffe7e7e7;      // 231, 231, 231
inline constexpr QRgb Dash = 0xffffffff;
inline constexpr QRgb PostFill = 0xffe6e6e6;  // 230, 230, 230
inline constexpr QRgb Dog = 0xff8f8f8f;       // 143, 143, 143
inline constexpr QRgb Dropping = 0xffee9c00;  // 238, 156, 0
inline constexpr QRgb Blood = 0xffff0000;
inline constexpr QRgb Black = 0xff000000;
inline constexpr QRgb Horizon = 0xff080808;
}  // namespace Colour

// The frame-rate text at the bottom left: the one part of a paused picture that may change.
inline constexpr QRect FrameRateText{0, 465, 61, 15};
inline constexpr QRect ScoreText{200, 0, 80, 20};
inline constexpr int HandlebarsY = 410;
inline constexpr QSize HandlebarsSize{140, 70};
// The black stem of the handlebars, in picture columns.
inline constexpr int StemLeftInPicture = 66;
inline constexpr int StemWidth = 15;
inline constexpr int LeftmostBikeX = -20;
inline constexpr int RightmostBikeX = 520;
inline constexpr int StartBikeX = 250;
// How far a bump lifts the picture.
inline constexpr int BumpRows = 10;

bool Near(QRgb pixel, QRgb expected, int tolerance);
bool Dark(QRgb pixel);
int CountNear(const QImage& picture, QRgb expected, int tolerance, const QRect& area);
// Pixels that differ between two pictures of the same size, leaving out `ignored`.
int DifferingPixels(const QImage& a, const QImage& b, const QRect& ignored = FrameRateText);
bool SameBut(const QImage& a, const QImage& b, const QRect& ignored = FrameRateText);

// How far the road has moved since the last reset, if the dashes and the posts
// still stand where a reset put them, moved on together by at most `maxShift`;
// read wherever a bump shows the picture.
std::optional<int> RoadMovedSinceReset(const QImage& picture, int maxShift);

// Where a picture of `size` lies inside a bigger image, such as a compositor's
// whole output: its sky strip spans the picture's full width from the top row, and
// nothing else there has the sky's colour. Nothing if no whole picture shows.
std::optional<QPoint> PictureOrigin(const QImage& screen, QSize size);

// A picture drawn at a whole pixel ratio, read with one pixel for each of its
// logical ones (the top-left one of each block), so that the logical rules apply.
QImage LogicalPixels(const QImage& picture, int ratio);

// How many rows higher than its place the picture is shown: 0, or BumpRows while a
// bump lifts it. Told by the horizon at the picture's sides, where nothing that
// moves ever comes; nothing if neither side shows it at one of those heights.
std::optional<int> Lift(const QImage& picture);

// The handlebars' x (the left edge of their picture), from where the stem stands in
// the picture, however high it is shown. Nothing where that cannot be told: in a
// frame caught half presented, or with something dark right beside the stem.
std::optional<int> BikeX(const QImage& picture);
std::optional<int> BikeX(const QImage& picture, int lift);

// The columns of the dogs seen between two rows, one span per dog, leftmost first.
std::vector<std::pair<int, int>> DogSpans(const QImage& picture, int top, int bottom);
// A hit dog shows large blots of blood.
bool HitDogShown(const QImage& picture);
// The picture stands 10 pixels higher during a bump: the bottom rows show the window's background.
bool BumpShown(const QImage& picture);
// How many rows at the bottom show nothing but the colour of the bottom-left pixel.
int UniformRowsAtBottom(const QImage& picture);
