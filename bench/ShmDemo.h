#pragma once

#include "bench/CallCounter.h"
#include "harness/ChildProcess.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// weston's shared-memory demo client, weston-presentation-shm, measured the way the game is on
// Wayland, alone on the compositor's output: the frames that reach the output a second, and
// the compositor's CPU for them. (weston-simple-shm aborts under sway, which lets go of a
// buffer only after its next frame: "Both buffers busy".)
struct ShmDemoFigures {
    double frameRate = 0.0;
    double compositorCpu = 0.0;  // percent of one core
};

// `start` starts a client of the compositor, whose presented frames `presents` counts.
using StartClient = std::function<std::unique_ptr<ChildProcess>(const std::vector<std::string>& argv)>;
ShmDemoFigures MeasureShmDemo(const StartClient& start, pid_t compositor, const CallCounter& presents,
                              std::chrono::milliseconds span);
