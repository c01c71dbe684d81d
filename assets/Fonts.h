#pragma once

#include <QFont>
#include <QString>

// The game's one typeface, embedded in the program so that text looks the same
// on every machine. Registers it with Qt on first use.
QString GameFontFamily();

// The font of the main window and the dialogs: the game's face at 8 points.
QFont DialogFont();
