#pragma once

#include "GameState.h"
#include "GlyphText.h"

#include <QImage>
#include <QPoint>

#include <span>

class QPainter;

// The drawing sources of the two picture lists, by index.
struct ScenePictures {
    std::span<const QImage> Scenery;
    std::span<const QImage> Dogs;
};

// Where a road-side post is drawn: it slides along a line 0.63 rad from the vertical.
QPoint PostPosition(const TPost& post, bool leftSide);

// Composes one frame, back to front, from the state and the pictures. Reads the
// state and never changes it.
class FrameComposer {
public:
    explicit FrameComposer(const QString& fontFamily);

    void Compose(QPainter& painter, const GameState& state, const ScenePictures& pictures,
                 std::int32_t measuredFps);

private:
    GlyphText score_;
    GlyphText frameRate_;
    // Made once: a pen made from a colour in every frame would cost an allocation.
    QPen black_{Qt::black};
    QPen white_{Qt::white};
};
