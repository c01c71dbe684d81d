#pragma once

#include <filesystem>

// The figures of bench/run-e2e-figures --wayland: the shipped game as a Wayland client of the
// compositors players run it under (sway with its headless back end and its software
// renderer, weston nested in sway, mutter headless), each measured from outside in turn,
// beside the game on X11 (Xvfb with openbox) in the same run and, where the compositor
// draws in software, beside weston's shared-memory demo client; after the game, Qt's floor
// for a frame there (bench/qt_wayland_peer, alone). Prints one column each.
void MeasureOnWayland(const std::filesystem::path& workDir);
