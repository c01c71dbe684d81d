#pragma once

#include "ImageList.h"

#include <QIcon>
#include <QString>

#include <array>

// The scenery list and the dog list, in the order the game draws them by.
const std::array<PictureEntry, 6>& SceneryCatalogue();
const std::array<PictureEntry, 2>& DogCatalogue();

// The program's icon, as a scalable drawing and rendered at the usual sizes.
QString IconResource();
QIcon ProgramIcon();
