#pragma once

#include "compose/FramePlan.h"

#include <QRect>

#include <array>
#include <cstddef>
#include <span>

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

// Where the frames change. A frame differs from the one before wherever a sprite or
// a text moved or changed; a surface that last showed an older frame also misses what
// changed in the frames since.
class Damage {
public:
    // Compares a frame with the one before it; without one, the whole surface changed.
    void Track(const FramePlan& before, const FramePlan& now, QRect surface);
    // This frame against the one before.
    std::span<const QRect> Changed() const { return changed_.Areas(); }
    // What a surface last drawn `age` frames ago must have drawn again (see BackSurface).
    std::span<const QRect> ToRedraw(int age);

private:
    void Mark(QRect before, QRect now, bool changed);

    QRect surface_;
    AreaList changed_;
    AreaList changedBefore_;  // the frame before against its own predecessor
    AreaList redrawn_;
    static_assert(AreaList::Capacity >= 2 * (FramePlan::SpriteCount + 2));
};
