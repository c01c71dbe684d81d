#pragma once

#include "ImageList.h"

#include <QByteArray>
#include <QIcon>
#include <QString>

#include <array>

// The scenery list and the dog list, in the order the game draws them by.
const std::array<PictureEntry, 6>& SceneryCatalogue();
const std::array<PictureEntry, 2>& DogCatalogue();

// The two recordings, in the order of the sound list: the dropping, then the dog.
std::array<QByteArray, 2> Recordings();

// The program's icon, as a scalable drawing and rendered at the usual sizes.
QString IconResource();
QIcon ProgramIcon();
