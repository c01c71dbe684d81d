#pragma once

// Call before the application object exists. Where a Wayland compositor draws the
// windows' title bars itself (it offers xdg-decoration, as sway and KWin do), Qt is
// told to draw none. Qt would otherwise load its GPU buffer integration, and with it
// Mesa's EGL, a software GL driver and LLVM, only to ask whether it could draw a title
// bar, although every frame of the game is in shared memory: some 50 MiB for nothing.
// Where no compositor answers, or it offers no decorations (mutter, weston), Qt keeps
// its own title bar; a choice the player made in Qt's own variable stays as it is.
void LeaveTitleBarsToTheCompositor();
