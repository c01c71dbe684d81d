#pragma once

class QWidget;

// Where a form goes when it is shown: the middle of its screen, or of the whole desktop.
enum TPosition { poScreenCenter, poDesktopCenter };

// Moves the window so that its frame is centred there; where the window system
// places windows itself (Wayland), leaves that to it.
void CentreOnScreen(QWidget& window, TPosition position);
