#pragma once

#include "game/GameState.h"

#include <SDL.h>

#include <memory>
#include <vector>

// The game's pictures as SDL surfaces with the same colour keys, and one whole
// frame blitted from them with SDL_BlitSurface: the game's frame as a plain SDL
// program would draw it (without the two texts).
class SdlScene {
public:
    // Rasterises the pictures at `ratio` device pixels per logical pixel; needs a
    // Qt GUI application (any platform will do).
    SdlScene(const SDL_PixelFormat* format, int ratio);

    // Road, dashes, sky, posts, dropping, dogs, handlebars, back to front, as the game draws them.
    void BlitFrame(SDL_Surface* target, const GameState& state) const;

private:
    struct Free {
        void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
    };
    using Surface = std::unique_ptr<SDL_Surface, Free>;

    int ratio_;
    std::vector<Surface> scenery_;
    Surface dog_;
    Surface hitDog_;
};
