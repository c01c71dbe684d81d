#pragma once

#include "assets/DXImageList.h"

#include <QByteArray>
#include <QIcon>
#include <QString>

#include <array>

// The scenery list and the dog list, in the order composition picks them by.
const std::array<PictureEntry, 6>& SceneryCatalogue();
const std::array<PictureEntry, 2>& DogCatalogue();

// The two recordings, in the order of the sound list.
enum class Recording : int { DroppingSound = 0, DogSound = 1 };
std::array<QByteArray, 2> Recordings();

// The program's icon, as a scalable drawing and rendered at the usual sizes.
QString IconResource();
QIcon ProgramIcon();
