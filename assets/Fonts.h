#pragma once

#include <QFont>
#include <QString>

// Starts reading the system's font configuration on a thread of its own. Called before
// the application object exists, it runs while Qt connects to the display, and the
// registration of the game's face below waits for it instead of doing it again.
void StartReadingSystemFonts();

// The game's one typeface, embedded in the program so that text looks the same
// on every machine. Registers it with Qt on first use.
QString GameFontFamily();

// The font of the main window and the dialogs: the game's face at 8 points.
QFont DialogFont();
