#pragma once

#include <QImage>

#include <span>

// Which picture of which list: the scenery list holds six pictures, the dog list two.
enum class Scenery : int { Road = 0, Post = 1, Dash = 2, Sky = 3, Handlebars = 4, Dropping = 5 };
enum class DogPicture : int { Dog = 0, HitDog = 1 };

inline constexpr int SceneryCount = 6;
inline constexpr int DogPictureCount = 2;

// The drawing sources of the two picture lists, by index.
struct ScenePictures {
    std::span<const QImage> Scenery;
    std::span<const QImage> Dogs;
};
