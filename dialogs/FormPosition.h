#pragma once

class QWidget;

// Where a form goes when it is shown: the middle of its screen, or of the whole desktop.
enum TPosition { poScreenCenter, poDesktopCenter };

// Moves the window, as it is shown, so that its frame is centred on the part of the screen or
// desktop that panels and docks leave free. The window manager usually adds the frame only
// after that, so once the frame is known the window is moved once more to centre the frame,
// unless the player has moved it in the meantime. Where the window system places windows
// itself and lets no program do so (Wayland), the window is left where the system puts it.
void CentreOnScreen(QWidget& window, TPosition position);
