/*
 * Turns the catalogue pictures into SDL surfaces once, in the constructor, already in the caller's
 * pixel format, so that a frame is nothing but blits. BlitFrame takes its positions from a
 * GameState in logical pixels and scales them by the ratio the pictures were built at. scenery_ is
 * indexed by Scenery value, so it has to be filled in catalogue order.
 */
#include "bench/SdlScene.h"

#include "assets/Catalogue.h"
#include "compose/FrameComposer.h"
#include "compose/ScenePictures.h"

#include <cstring>
#include <stdexcept>

namespace {

// Where the game shows the dropping and the dogs at all.
constexpr std::int32_t DroppingFirstY = 90;
// Both ends count: at 90 or 500 the dropping is drawn, at 89 or 501 it is not.
constexpr std::int32_t DroppingLastY = 500;
constexpr std::int32_t DogFirstY = 70;
constexpr int DashX = 315;

// A picture in `format`, its key colour (if any) set as SDL's colour key.
SDL_Surface* ToSdl(const QImage& picture, bool keyed, QRgb key, const SDL_PixelFormat* format)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormat(0, rgb.width(), rgb.height(), 32, SDL_PIXELFORMAT_RGB888);
    if (source == nullptr)
        throw std::runtime_error(SDL_GetError());
    for (int y = 0; y < rgb.height(); ++y) {
        // Rows are stepped by pitch, in bytes, as SDL may pad a row beyond width * 4.
        auto* line = reinterpret_cast<std::uint32_t*>(static_cast<char*>(source->pixels) + y * source->pitch);
        const auto* from = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Qt keeps 0xFF in the unused byte; SDL compares whole pixels with the key.
        for (int x = 0; x < rgb.width(); ++x)
            line[x] = from[x] & 0xFFFFFFU;
    }
    // The key loses its top byte as the pixels did, so 0xFFFF00FF matches 0x00FF00FF. It is set
    // before the conversion, which carries it over into the new format.
    if (keyed)
        SDL_SetColorKey(source, SDL_TRUE, key & 0xFFFFFFU);
    SDL_Surface* converted = SDL_ConvertSurface(source, format, 0);
    SDL_FreeSurface(source);
    if (converted == nullptr)
        throw std::runtime_error(SDL_GetError());
    return converted;
}

void Blit(SDL_Surface* source, SDL_Surface* target, int x, int y, int ratio)
{
    // SDL ignores the width and height here and writes the clipped rectangle back, hence a local
    // one. At ratio 2, x 315 lands on 630.
    SDL_Rect at{x * ratio, y * ratio, 0, 0};
    SDL_BlitSurface(source, nullptr, target, &at);
}

}  // namespace

SdlScene::SdlScene(const SDL_PixelFormat* format, int ratio) : ratio_(ratio)
{
    TDXImageList scenery(SceneryCatalogue());
    TDXImageList dogs(DogCatalogue());
    scenery.Build(ratio);
    dogs.Build(ratio);
    const auto& catalogue = SceneryCatalogue();
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        // The road and the sky hold no key pixel.
        const auto picture = static_cast<Scenery>(i);
        const bool opaque = picture == Scenery::Road || picture == Scenery::Sky;
        scenery_.emplace_back(ToSdl(scenery.Picture(static_cast<int>(i)), !opaque, catalogue[i].Key, format));
    }
    // These keys are looked up by position, so the catalogue must keep the dog at 0 and the hit
    // dog at 1.
    dog_.reset(ToSdl(dogs.Picture(static_cast<int>(DogPicture::Dog)), true, DogCatalogue()[0].Key, format));
    hitDog_.reset(ToSdl(dogs.Picture(static_cast<int>(DogPicture::HitDog)), true, DogCatalogue()[1].Key, format));
}

void SdlScene::BlitFrame(SDL_Surface* target, const GameState& state) const
{
    const auto picture = [this](Scenery which) { return scenery_[static_cast<std::size_t>(which)].get(); };
    Blit(picture(Scenery::Road), target, 0, 0, ratio_);
    for (std::int32_t dash : state.Dashes)
        Blit(picture(Scenery::Dash), target, DashX, dash, ratio_);
    // Opaque and drawn after the dashes, the sky hides any part of them that reaches into it.
    Blit(picture(Scenery::Sky), target, 0, 0, ratio_);
    for (std::size_t i = 0; i < state.Posts.size(); ++i) {
        const QPoint at = PostPosition(state.Posts[i], IsLeftPost(i));
        Blit(picture(Scenery::Post), target, at.x(), at.y(), ratio_);
    }
    if (state.DroppingY >= DroppingFirstY && state.DroppingY <= DroppingLastY)
        Blit(picture(Scenery::Dropping), target, state.DroppingX, state.DroppingY, ratio_);
    // No lower limit is needed, as SDL clips a dog past the target's edge.
    for (const TDog& dog : state.Dogs) {
        if (dog.Y >= DogFirstY)
            Blit(dog.Hit ? hitDog_.get() : dog_.get(), target, dog.X, dog.Y, ratio_);
    }
    Blit(picture(Scenery::Handlebars), target, state.BikeX, HandlebarsY, ratio_);
}
