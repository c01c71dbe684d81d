#include "assets/SystemFonts.h"

#include <fontconfig/fontconfig.h>

void ReadSystemFontConfiguration()
{
    // Parses every configuration file and maps the caches of the font folders: the
    // slowest part of registering a face, and one that needs no display.
    FcInit();
}
