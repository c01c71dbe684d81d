#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class TApplication;

// Creates the main window, shows it and runs the event loop. An error while the
// window is being created ends the start-up with the standard error box and exit code 1.
// A primary screen whose pixel ratio the game cannot draw at ends it before that, as a
// missing display does: one line on stderr and exit code 1 (an error box could not be
// laid out there either).
int RunGame(TApplication& app, const std::function<std::unique_ptr<QWidget>()>& createMainWindow);

// Stops Qt from aborting when there is no display: one line on stderr and exit code 1.
void ExitQuietlyWithoutDisplay();
void StopWatchingForDisplay();

// Whether the game can draw its picture at this device pixel ratio: one above 0, for which
// the picture fits every window system and its surface can be allocated.
bool DrawableAt(qreal pixelRatio);
