#pragma once

#include <chrono>
#include <filesystem>

class Weston;
class XServer;

// weston's own shared-memory demo client, measured the way the game is on Wayland:
// the frames that reach weston's output a second, and weston's CPU for them.
struct ShmDemoFigures {
    double frameRate = 0.0;
    double westonCpu = 0.0;  // percent of one core
};

ShmDemoFigures MeasureShmDemo(XServer& server, const Weston& weston, const std::filesystem::path& workDir,
                              std::chrono::milliseconds span);
