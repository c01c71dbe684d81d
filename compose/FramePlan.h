#pragma once

#include "game/GameState.h"

#include <QImage>
#include <QPoint>
#include <QRect>

#include <array>
#include <cstddef>
#include <cstdint>

// One picture of a frame, where it goes and the logical size it covers; no picture,
// nothing drawn.
struct Placed {
    const QImage* Picture = nullptr;
    QPoint At;
    QSize Size;

    QRect Area() const { return Picture != nullptr ? QRect(At, Size) : QRect(); }
    bool operator==(const Placed&) const = default;
};

// What one frame shows and where, in logical pixels: the sprites in drawing order and the two texts.
struct FramePlan {
    // Dashes, posts, the dropping, the dogs and the handlebars. The sky is drawn between the
    // dashes and the posts.
    static constexpr std::size_t FirstPost = DashCount;
    static constexpr std::size_t SpriteCount = DashCount + PostCount + 1 + DogCount + 1;

    std::array<Placed, SpriteCount> Sprites{};
    QRect ScoreArea;
    QRect FrameRateArea;
    std::int32_t Score = 0;
    std::int32_t FrameRate = 0;
    bool Valid = false;
};
