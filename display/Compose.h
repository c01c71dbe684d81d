#pragma once

#include "GameState.h"
#include "GlyphText.h"

#include <QImage>
#include <QPen>
#include <QPoint>
#include <QRect>

#include <array>
#include <span>

class QPainter;

// The drawing sources of the two picture lists, by index.
struct ScenePictures {
    std::span<const QImage> Scenery;
    std::span<const QImage> Dogs;
};

// Where a road-side post is drawn: it slides along a line 0.63 rad from the vertical.
QPoint PostPosition(const TPost& post, bool leftSide);

// Rectangles of a surface, overlapping ones merged into one, in fixed storage.
class AreaList {
public:
    static constexpr std::size_t Capacity = 48;

    void Clear() { count_ = 0; }
    void Add(QRect area);
    void AddAll(const AreaList& other);
    std::span<const QRect> Areas() const { return {areas_.data(), count_}; }

private:
    std::array<QRect, Capacity> areas_{};
    std::size_t count_ = 0;
};

// Composes frames, back to front, from the state and the pictures; reads the
// state and never changes it. A surface that still holds an earlier frame is
// cleared and drawn again only where something moved since, layer by layer as
// in a whole frame: the result is the same to the pixel, and a frame costs a
// fraction of the memory traffic.
class FrameComposer {
public:
    explicit FrameComposer(const QString& fontFamily);

    // `surfaceAge` is how many frames ago the surface was last composed: 1 for
    // the frame before, 2 for the one before that, 0 for a surface never drawn.
    // Returns the areas in which this frame differs from the one before.
    std::span<const QRect> Compose(QPainter& painter, const GameState& state, const ScenePictures& pictures,
                                   std::int32_t measuredFps, int surfaceAge = 1);

    // The next frame is composed whole: the pictures are new.
    void Invalidate() { previous_.Valid = false; }

private:
    // One picture of the frame and where it goes; no picture, nothing drawn.
    struct Placed {
        const QImage* Picture = nullptr;
        QPoint At;
        QRect Area() const { return Picture != nullptr ? QRect(At, Picture->size()) : QRect(); }
        bool operator==(const Placed&) const = default;
    };
    // Dashes, posts, the dropping, the dogs and the handlebars, in drawing order.
    static constexpr std::size_t SpriteCount = 5 + 8 + 1 + 2 + 1;
    struct Frame {
        std::array<Placed, SpriteCount> Sprites{};
        QRect ScoreArea;
        QRect FrameRateArea;
        std::int32_t Score = 0;
        std::int32_t FrameRate = 0;
        bool Valid = false;
    };

    Frame Plan(const GameState& state, const ScenePictures& pictures, std::int32_t measuredFps);
    void FindChanges(const Frame& frame);
    void MarkChanged(QRect before, QRect now, bool changed);
    void DrawArea(QPainter& painter, const Frame& frame, const ScenePictures& pictures, QRect area);

    GlyphText score_;
    GlyphText frameRate_;
    // Made once: a pen made from a colour in every frame would cost an allocation.
    QPen black_{Qt::black};
    QPen white_{Qt::white};
    Frame previous_;
    QRect surface_;
    AreaList changed_;       // this frame against the one before
    AreaList changedBefore_; // the frame before against its own predecessor
    AreaList redrawn_;
    static_assert(AreaList::Capacity >= 2 * (SpriteCount + 2));
};
