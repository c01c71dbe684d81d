#pragma once

#include "assets/DXImageList.h"

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>

#include <array>
#include <future>
#include <vector>

// The scenery list and the dog list, in the order composition picks them by.
const std::array<PictureEntry, 6>& SceneryCatalogue();
const std::array<PictureEntry, 2>& DogCatalogue();

// The two recordings, in the order of the sound list.
enum class Recording : int { DroppingSound = 0, DogSound = 1 };
std::array<QByteArray, 2> Recordings();

// The program's icon, as a scalable drawing and rendered at the sizes a window carries
// (16 to 64 pixels; larger ones come from the installed icon theme): as pictures, and as an
// icon of pictures being rendered meanwhile, by a thread of its own unless given them.
QString IconResource();
std::vector<QImage> ProgramIconPictures();
QIcon ProgramIcon(std::shared_future<std::vector<QImage>> pictures);
QIcon ProgramIcon();
