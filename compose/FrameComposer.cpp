#include "compose/FrameComposer.h"

#include "game/Rounding.h"

#include <QPainter>

namespace {

constexpr int DashX = 315;
// Sine and cosine of 0.63 rad, the slant of the road edges the posts follow.
constexpr double PostSine = 0.5891447579422695;
constexpr double PostCosine = 0.8080275083121519;
constexpr std::int32_t DroppingFirstY = 90;
constexpr std::int32_t DroppingLastY = 500;
constexpr std::int32_t DogFirstY = 70;

// Text heights in logical pixels: 12 and 5 points at 96 pixels per inch.
constexpr int ScorePixels = 16;
constexpr int FrameRatePixels = 7;
constexpr QPoint ScoreAt = ScoreBox.topLeft();
constexpr QPoint FrameRateAt{2, 465};

QFont TextFont(const QString& family, int pixels)
{
    QFont font(family);
    font.setPixelSize(pixels);
    // Whole-pixel, unsmoothed glyphs: small white digits stay legible on the light road,
    // each glyph has one cached bitmap, and drawing a text twice leaves it as it was.
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

template <typename Index>
const QImage* PictureOf(std::span<const QImage> list, Index index)
{
    const auto i = static_cast<std::size_t>(index);
    return i < list.size() && !list[i].isNull() ? &list[i] : nullptr;
}

// Draws the part of a picture at `at` that falls inside `area`.
void DrawPart(QPainter& painter, const QImage* picture, QPoint at, QRect area)
{
    if (picture == nullptr)
        return;
    const QRect part = QRect(at, picture->size()) & area;
    if (!part.isEmpty())
        painter.drawImage(part.topLeft(), *picture, part.translated(-at));
}

}  // namespace

QPoint PostPosition(const TPost& post, bool leftSide)
{
    const std::int32_t across = RoundHalfEven(post.Dist * PostSine);
    const std::int32_t down = RoundHalfEven(post.Dist * PostCosine);
    return {leftSide ? post.BaseX - across : post.BaseX + across, down + post.BaseY};
}

FrameComposer::FrameComposer(const QString& fontFamily) : fontFamily_(fontFamily) {}

void FrameComposer::SetPixelRatio(qreal ratio)
{
    Invalidate();
    if (DeviceScale(ratio) == scale_)
        return;
    scale_ = DeviceScale(ratio);
    score_.reset();
    frameRate_.reset();
}

void FrameComposer::ShapeTexts()
{
    if (score_)
        return;
    // Shaped at the device size, so that hinting fits the glyphs to the dense screen's
    // own pixels rather than to logical ones scaled up.
    score_.emplace(TextFont(fontFamily_, scale_.Length(ScorePixels)), QStringLiteral("Body: "));
    frameRate_.emplace(TextFont(fontFamily_, scale_.Length(FrameRatePixels)), QStringLiteral("FPS: "));
}

Placed FrameComposer::Place(const QImage* picture, QPoint at) const
{
    return {picture, at, picture != nullptr ? scale_.LogicalSize(picture->size()) : QSize()};
}

FramePlan FrameComposer::Plan(const GameState& state, const ScenePictures& pictures, std::int32_t measuredFps)
{
    FramePlan frame;
    std::size_t slot = 0;
    const QImage* dash = PictureOf(pictures.Scenery, Scenery::Dash);
    for (std::int32_t dashY : state.Dashes)
        frame.Sprites[slot++] = Place(dash, {DashX, dashY});
    const QImage* post = PictureOf(pictures.Scenery, Scenery::Post);
    for (std::size_t i = 0; i < state.Posts.size(); ++i)
        frame.Sprites[slot++] = Place(post, PostPosition(state.Posts[i], IsLeftPost(i)));
    const bool droppingShown = state.DroppingY >= DroppingFirstY && state.DroppingY <= DroppingLastY;
    frame.Sprites[slot++] = Place(droppingShown ? PictureOf(pictures.Scenery, Scenery::Dropping) : nullptr,
                                  {state.DroppingX, state.DroppingY});
    for (const TDog& dog : state.Dogs) {
        const QImage* picture = PictureOf(pictures.Dogs, dog.Hit ? DogPicture::HitDog : DogPicture::Dog);
        frame.Sprites[slot++] = Place(dog.Y >= DogFirstY ? picture : nullptr, {dog.X, dog.Y});
    }
    frame.Sprites[slot] = Place(PictureOf(pictures.Scenery, Scenery::Handlebars), {state.BikeX, HandlebarsY});
    frame.Score = state.Score;
    frame.FrameRate = measuredFps;
    // The texts are laid out in device pixels; change tracking takes the logical area around them.
    frame.ScoreArea = scale_.Covering(score_->Area(scale_.Point(ScoreAt), state.Score));
    frame.FrameRateArea = scale_.Covering(frameRate_->Area(scale_.Point(FrameRateAt), measuredFps));
    frame.Valid = true;
    return frame;
}

void FrameComposer::DrawArea(QPainter& painter, const FramePlan& frame, const ScenePictures& pictures,
                             QRect deviceArea)
{
    // Cleared to black first, as a whole frame is, then every layer that reaches into
    // the area. Where the opaque road covers the area the clear could not be seen.
    const QImage* road = PictureOf(pictures.Scenery, Scenery::Road);
    if (road == nullptr || road->hasAlphaChannel() || !road->rect().contains(deviceArea))
        painter.fillRect(deviceArea, Qt::black);
    DrawPart(painter, road, {0, 0}, deviceArea);
    auto drawSprites = [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            DrawPart(painter, frame.Sprites[i].Picture, scale_.Point(frame.Sprites[i].At), deviceArea);
    };
    drawSprites(0, FramePlan::FirstPost);
    DrawPart(painter, PictureOf(pictures.Scenery, Scenery::Sky), {0, 0}, deviceArea);
    drawSprites(FramePlan::FirstPost, FramePlan::SpriteCount);
    // Unsmoothed glyphs cover their pixels fully, so a text drawn whole again
    // over the part outside the area changes nothing there.
    if (scale_.Area(frame.ScoreArea).intersects(deviceArea))
        score_->Draw(painter, scale_.Point(ScoreAt), frame.Score, black_);
    if (scale_.Area(frame.FrameRateArea).intersects(deviceArea))
        frameRate_->Draw(painter, scale_.Point(FrameRateAt), frame.FrameRate, white_);
}

std::span<const QRect> FrameComposer::Compose(BackSurface surface, const GameState& state,
                                              const ScenePictures& pictures, std::int32_t measuredFps)
{
    if (!score_)
        ShapeTexts();
    const QPaintDevice& device = *surface.Canvas.device();
    const QRect deviceSurface(0, 0, device.width(), device.height());
    const FramePlan frame = Plan(state, pictures, measuredFps);
    damage_.Track(previous_, frame, scale_.Covering(deviceSurface));
    for (const QRect& area : damage_.ToRedraw(surface.Age))
        DrawArea(surface.Canvas, frame, pictures, scale_.Area(area) & deviceSurface);
    previous_ = frame;
    return damage_.Changed();
}
