#pragma once

#include <filesystem>

// The figures of bench/run-e2e-figures --wine: the Windows build of the game, its zip unpacked
// into the work folder and played under Wine in a prefix of the figures' own, beside the Linux
// build in the same X server (Xvfb with openbox), the two started in turn. Prints the time to the
// first picture, the CPU while playing and while paused, and the resident memory of each, with
// the ratio of the two. An empty `zip` takes the one of the build's CYKLOBUCH_WINDOWS_DIST.
void MeasureUnderWine(const std::filesystem::path& workDir, const std::filesystem::path& zip);
