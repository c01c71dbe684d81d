// Built instead of WaylandTitleBars.cpp where the Wayland client library is missing: Qt
// decides about title bars by itself.
#include "display/WaylandTitleBars.h"

void LeaveTitleBarsToTheCompositor() {}
