#include "Compose.h"

#include "Pictures.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int DashX = 315;
// Sine and cosine of 0.63 rad, the slant of the road edges the posts follow.
constexpr double PostSine = 0.5891447579422695;
constexpr double PostCosine = 0.8080275083121519;
constexpr std::int32_t DroppingFirstY = 90;
constexpr std::int32_t DroppingLastY = 500;
constexpr std::int32_t DogFirstY = 70;

// Text heights in pixels: 12 and 5 points at 96 pixels per inch.
constexpr int ScorePixels = 16;
constexpr int FrameRatePixels = 7;
constexpr QPoint ScoreAt{200, 0};
constexpr QPoint FrameRateAt{2, 465};

QFont TextFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    // Whole-pixel, unsmoothed glyphs: small white digits stay legible on the light road,
    // and each glyph has one cached bitmap.
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

std::int32_t RoundHalfEven(double value)
{
    return static_cast<std::int32_t>(std::nearbyint(value));
}

template <typename Index>
void Draw(QPainter& painter, std::span<const QImage> list, Index index, std::int32_t x, std::int32_t y)
{
    const auto i = static_cast<std::size_t>(index);
    if (i < list.size() && !list[i].isNull())
        painter.drawImage(x, y, list[i]);
}

}  // namespace

QPoint PostPosition(const TPost& post, bool leftSide)
{
    const std::int32_t across = RoundHalfEven(post.Dist * PostSine);
    const std::int32_t down = RoundHalfEven(post.Dist * PostCosine);
    return {leftSide ? post.BaseX - across : post.BaseX + across, down + post.BaseY};
}

FrameComposer::FrameComposer(const QString& fontFamily)
    : score_(TextFont(fontFamily, ScorePixels), QStringLiteral("Body: ")),
      frameRate_(TextFont(fontFamily, FrameRatePixels), QStringLiteral("FPS: "))
{
}

void FrameComposer::Compose(QPainter& painter, const GameState& state, const ScenePictures& pictures,
                            std::int32_t measuredFps)
{
    Draw(painter, pictures.Scenery, Scenery::Road, 0, 0);
    for (std::int32_t dashY : state.Dashes)
        Draw(painter, pictures.Scenery, Scenery::Dash, DashX, dashY);
    Draw(painter, pictures.Scenery, Scenery::Sky, 0, 0);
    const std::size_t perSide = state.Posts.size() / 2;
    for (std::size_t i = 0; i < state.Posts.size(); ++i) {
        const QPoint at = PostPosition(state.Posts[i], i < perSide);
        Draw(painter, pictures.Scenery, Scenery::Post, at.x(), at.y());
    }
    if (state.DroppingY >= DroppingFirstY && state.DroppingY <= DroppingLastY)
        Draw(painter, pictures.Scenery, Scenery::Dropping, state.DroppingX, state.DroppingY);
    for (const TDog& dog : state.Dogs) {
        if (dog.Y >= DogFirstY)
            Draw(painter, pictures.Dogs, dog.Hit ? DogPicture::HitDog : DogPicture::Dog, dog.X, dog.Y);
    }
    Draw(painter, pictures.Scenery, Scenery::Handlebars, state.BikeX, HandlebarsY);
    score_.Draw(painter, ScoreAt, state.Score, black_);
    frameRate_.Draw(painter, FrameRateAt, measuredFps, white_);
}
