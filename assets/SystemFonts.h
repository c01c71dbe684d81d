#pragma once

// Reads the system's font configuration, which Qt reads again, at once, when the
// game's face is registered. Where Qt keeps a list of its own (Windows, macOS) it does nothing.
void ReadSystemFontConfiguration();
