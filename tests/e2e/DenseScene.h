#pragma once

#include "harness/Game.h"
#include "harness/Scene.h"

#include <QImage>
#include <QRect>
#include <QSize>

// The start scene on a screen twice as dense, however the pixel ratio of 2 comes
// about: the picture at the screen's own resolution, not doubled.

inline constexpr int DenseRatio = 2;
inline constexpr QSize DensePicture{PictureWidth * DenseRatio, PictureHeight * DenseRatio};
inline constexpr QRect DenseFrameRateText{FrameRateText.topLeft() * DenseRatio, FrameRateText.size() * DenseRatio};

// Checks the colours the artwork and the start positions fix, at the doubled
// positions, and that the edges run through the 2x2 blocks a doubled picture has.
void ExpectDenseStartScene(const QImage& picture);
