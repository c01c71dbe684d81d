// Built instead of WaylandDialogs.cpp where the Wayland client library or Qt's platform
// headers are missing: the compositor places the dialogs as it sees fit.
#include "display/WaylandDialogs.h"

void PlaceOverItsParent(QWidget& /*dialog*/) {}
