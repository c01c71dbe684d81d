#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class TApplication;

// Creates the main window, shows it and runs the event loop. An error while the
// window is being created ends the start-up with the standard error box and exit code 1.
int RunGame(TApplication& app, const std::function<std::unique_ptr<QWidget>()>& createMainWindow);

// Stops Qt from aborting when there is no display: one line on stderr and exit code 1.
void ExitQuietlyWithoutDisplay();
void StopWatchingForDisplay();
