#pragma once

class QWidget;

// Asks the compositor to place a dialog over the window it belongs to. Wayland lets no
// client place its windows, and a dialog's parent alone is not enough for every compositor:
// mutter places a dialog over its parent only once the dialog says it is modal, which it
// learns through GTK's shell protocol. Where that protocol is missing, or not on Wayland,
// this does nothing: those compositors place dialogs over their parents by themselves.
// Call it before the dialog first shows.
void PlaceOverItsParent(QWidget& dialog);
