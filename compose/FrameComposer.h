#pragma once

#include "compose/BackSurface.h"
#include "compose/Damage.h"
#include "compose/DeviceScale.h"
#include "compose/FramePlan.h"
#include "compose/GlyphText.h"
#include "compose/ScenePictures.h"
#include "game/GameState.h"

#include <QPen>
#include <QPoint>
#include <QRect>

#include <optional>
#include <span>

// Where the points are shown: their text starts at this box's top left.
inline constexpr QRect ScoreBox{200, 0, 80, 20};

// Where a road-side post is drawn: it slides along a line 0.63 rad from the vertical.
QPoint PostPosition(const TPost& post, bool leftSide);

// Composes frames, back to front, from the state and the pictures; reads the
// state and never changes it. A surface that still holds an earlier frame is
// cleared and drawn again only where something moved since, layer by layer as
// in a whole frame: the result is the same to the pixel, and a frame costs a
// fraction of the memory traffic.
//
// The frame is planned and its changes tracked in logical pixels; only drawing
// places it on the surface's device pixels, with pictures and texts made for
// the surface's pixel ratio.
class FrameComposer {
public:
    // The texts are shaped when first needed: for the first ratio set, or without one for a
    // surface of one device pixel per logical pixel as the first frame is composed.
    explicit FrameComposer(const QString& fontFamily);

    // Sets the texts for surfaces of `ratio` device pixels per logical pixel, to go
    // with pictures rasterised at that ratio; the next frame is composed whole.
    void SetPixelRatio(qreal ratio);
    // Shapes the texts for the ratio now, rather than as the next frame is composed.
    void ShapeTexts();

    // Returns the logical areas in which this frame differs from the one before.
    std::span<const QRect> Compose(BackSurface surface, const GameState& state, const ScenePictures& pictures,
                                   std::int32_t measuredFps);

    // The next frame is composed whole: the pictures are new.
    void Invalidate() { previous_.Valid = false; }

private:
    FramePlan Plan(const GameState& state, const ScenePictures& pictures, std::int32_t measuredFps);
    void DrawArea(QPainter& painter, const FramePlan& frame, const ScenePictures& pictures, QRect deviceArea);
    Placed Place(const QImage* picture, QPoint at) const;

    QString fontFamily_;
    DeviceScale scale_;
    std::optional<GlyphText> score_;
    std::optional<GlyphText> frameRate_;
    // Made once: a pen made from a colour in every frame would cost an allocation.
    QPen black_{Qt::black};
    QPen white_{Qt::white};
    FramePlan previous_;
    Damage damage_;
};
