#pragma once

#include "assets/Catalogue.h"
#include "assets/ImageList.h"
#include "display/ScenePictures.h"

// Both picture lists with their drawing sources built, made once for a test program.
struct BuiltPictures {
    TDXImageList scenery{SceneryCatalogue()};
    TDXImageList dogs{DogCatalogue()};

    BuiltPictures()
    {
        scenery.Build(1.0);
        dogs.Build(1.0);
    }

    const QImage& Source(Scenery picture) const { return scenery.Sources()[static_cast<std::size_t>(picture)]; }
    const QImage& Source(DogPicture picture) const { return dogs.Sources()[static_cast<std::size_t>(picture)]; }

    static const BuiltPictures& Get()
    {
        static const BuiltPictures pictures;
        return pictures;
    }
};
