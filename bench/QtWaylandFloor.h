#pragma once

#include "bench/ShmDemo.h"

#include <chrono>

// bench/qt_wayland_peer measured alone on a compositor, the way the game is: a plain Qt
// window that only wakes on each refresh tick, and the same hearing one message from the
// compositor a tick, as the game hears once a frame that a buffer was let go of. The
// difference is what Qt's way of reading the compositor costs for each such message.
struct QtPeerFigures {
    double cpu = 0.0;      // percent of one core, all its threads
    double window = 0.0;   // of that, its window thread
    double readers = 0.0;  // and Qt's threads that read the compositor's socket
    double wakeups = 0.0;  // a second, all its threads
};

struct QtFloorFigures {
    QtPeerFigures waking;
    QtPeerFigures hearing;
};

QtFloorFigures MeasureQtFloor(const StartClient& start, std::chrono::milliseconds span);
