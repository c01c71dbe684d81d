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
    // each glyph has one cached bitmap, and drawing a text twice leaves it as it was.
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

std::int32_t RoundHalfEven(double value)
{
    return static_cast<std::int32_t>(std::nearbyint(value));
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

FrameComposer::FrameComposer(const QString& fontFamily)
    : score_(TextFont(fontFamily, ScorePixels), QStringLiteral("Body: ")),
      frameRate_(TextFont(fontFamily, FrameRatePixels), QStringLiteral("FPS: "))
{
}

FrameComposer::Frame FrameComposer::Plan(const GameState& state, const ScenePictures& pictures,
                                         std::int32_t measuredFps)
{
    Frame frame;
    std::size_t slot = 0;
    const QImage* dash = PictureOf(pictures.Scenery, Scenery::Dash);
    for (std::int32_t dashY : state.Dashes)
        frame.Sprites[slot++] = {dash, {DashX, dashY}};
    const QImage* post = PictureOf(pictures.Scenery, Scenery::Post);
    const std::size_t perSide = state.Posts.size() / 2;
    for (std::size_t i = 0; i < state.Posts.size(); ++i)
        frame.Sprites[slot++] = {post, PostPosition(state.Posts[i], i < perSide)};
    const bool droppingShown = state.DroppingY >= DroppingFirstY && state.DroppingY <= DroppingLastY;
    frame.Sprites[slot++]
        = {droppingShown ? PictureOf(pictures.Scenery, Scenery::Dropping) : nullptr, {state.DroppingX, state.DroppingY}};
    for (const TDog& dog : state.Dogs) {
        const QImage* picture = PictureOf(pictures.Dogs, dog.Hit ? DogPicture::HitDog : DogPicture::Dog);
        frame.Sprites[slot++] = {dog.Y >= DogFirstY ? picture : nullptr, {dog.X, dog.Y}};
    }
    frame.Sprites[slot] = {PictureOf(pictures.Scenery, Scenery::Handlebars), {state.BikeX, HandlebarsY}};
    frame.Score = state.Score;
    frame.FrameRate = measuredFps;
    frame.ScoreArea = score_.Area(ScoreAt, state.Score);
    frame.FrameRateArea = frameRate_.Area(FrameRateAt, measuredFps);
    frame.Valid = true;
    return frame;
}

void AreaList::Add(QRect area)
{
    if (area.isEmpty())
        return;
    // Overlapping areas become one, so that no pixel is drawn twice and each
    // area costs one pass through the layers.
    for (std::size_t i = 0; i < count_;) {
        if (areas_[i].intersects(area)) {
            area |= areas_[i];
            areas_[i] = areas_[--count_];
            i = 0;
        } else {
            ++i;
        }
    }
    areas_[count_++] = area;
}

void AreaList::AddAll(const AreaList& other)
{
    for (const QRect& area : other.Areas())
        Add(area);
}

void FrameComposer::MarkChanged(QRect before, QRect now, bool changed)
{
    if (!changed)
        return;
    changed_.Add(before & surface_);
    changed_.Add(now & surface_);
}

void FrameComposer::FindChanges(const Frame& frame)
{
    changed_.Clear();
    if (!previous_.Valid) {
        changed_.Add(surface_);
        return;
    }
    for (std::size_t i = 0; i < SpriteCount; ++i) {
        const Placed& before = previous_.Sprites[i];
        const Placed& now = frame.Sprites[i];
        MarkChanged(before.Area(), now.Area(), !(before == now));
    }
    MarkChanged(previous_.ScoreArea, frame.ScoreArea, previous_.Score != frame.Score);
    MarkChanged(previous_.FrameRateArea, frame.FrameRateArea, previous_.FrameRate != frame.FrameRate);
}

void FrameComposer::DrawArea(QPainter& painter, const Frame& frame, const ScenePictures& pictures, QRect area)
{
    // Cleared to black first, as a whole frame is, then every layer that reaches into
    // the area. Where the opaque road covers the area the clear could not be seen.
    const QImage* road = PictureOf(pictures.Scenery, Scenery::Road);
    if (road == nullptr || road->hasAlphaChannel() || !road->rect().contains(area))
        painter.fillRect(area, Qt::black);
    DrawPart(painter, road, {0, 0}, area);
    constexpr std::size_t DashCount = 5;
    for (std::size_t i = 0; i < DashCount; ++i)
        DrawPart(painter, frame.Sprites[i].Picture, frame.Sprites[i].At, area);
    DrawPart(painter, PictureOf(pictures.Scenery, Scenery::Sky), {0, 0}, area);
    for (std::size_t i = DashCount; i < SpriteCount; ++i)
        DrawPart(painter, frame.Sprites[i].Picture, frame.Sprites[i].At, area);
    // Unsmoothed glyphs cover their pixels fully, so a text drawn whole again
    // over the part outside the area changes nothing there.
    if (frame.ScoreArea.intersects(area))
        score_.Draw(painter, ScoreAt, frame.Score, black_);
    if (frame.FrameRateArea.intersects(area))
        frameRate_.Draw(painter, FrameRateAt, frame.FrameRate, white_);
}

std::span<const QRect> FrameComposer::Compose(QPainter& painter, const GameState& state,
                                              const ScenePictures& pictures, std::int32_t measuredFps,
                                              int surfaceAge)
{
    surface_ = QRect(0, 0, painter.device()->width(), painter.device()->height());
    const Frame frame = Plan(state, pictures, measuredFps);
    FindChanges(frame);
    // A surface two frames old also misses what changed in the frame between.
    redrawn_.Clear();
    if (surfaceAge == 1) {
        redrawn_.AddAll(changed_);
    } else if (surfaceAge == 2) {
        redrawn_.AddAll(changed_);
        redrawn_.AddAll(changedBefore_);
    } else {
        redrawn_.Add(surface_);
    }
    for (const QRect& area : redrawn_.Areas())
        DrawArea(painter, frame, pictures, area);
    previous_ = frame;
    changedBefore_ = changed_;
    return changed_.Areas();
}
