/*
 * Gives the call an empty body, so callers need no platform check.
 */
#include "assets/SystemFonts.h"

void ReadSystemFontConfiguration() {}
