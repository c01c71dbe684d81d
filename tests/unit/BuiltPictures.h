#pragma once

#include "assets/Catalogue.h"
#include "assets/DXImageList.h"
#include "compose/ScenePictures.h"

#include <map>
#include <memory>
#include <vector>

// Both picture lists with their drawing sources built at one pixel ratio, made
// once per ratio for a test program.
struct BuiltPictures {
    TDXImageList scenery{SceneryCatalogue()};
    TDXImageList dogs{DogCatalogue()};

    explicit BuiltPictures(qreal ratio)
    {
        scenery.Build(ratio);
        dogs.Build(ratio);
    }

    const QImage& Source(Scenery picture) const { return scenery.Sources()[static_cast<std::size_t>(picture)]; }
    const QImage& Source(DogPicture picture) const { return dogs.Sources()[static_cast<std::size_t>(picture)]; }
    ScenePictures Scene() const { return {scenery.Sources(), dogs.Sources()}; }
    // Every drawing source of both lists, scenery first.
    std::vector<QImage> All() const
    {
        std::vector<QImage> all(scenery.Sources().begin(), scenery.Sources().end());
        all.insert(all.end(), dogs.Sources().begin(), dogs.Sources().end());
        return all;
    }

    static const BuiltPictures& Get(qreal ratio = 1.0)
    {
        static std::map<qreal, std::unique_ptr<const BuiltPictures>> built;
        auto& pictures = built[ratio];
        if (pictures == nullptr)
            pictures = std::make_unique<const BuiltPictures>(ratio);
        return *pictures;
    }
};
