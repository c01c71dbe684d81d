#pragma once

#include "harness/Game.h"
#include "harness/XServer.h"

#include <vector>

// How soon a program's window answers the window system while it plays. Window
// managers ask with _NET_WM_PING, and the answer comes from the program's event
// loop: each ask is timed on the probe's clock until the answer reaches the root
// window. Asks that go unanswered within a second are counted apart.
struct PingAnswers {
    std::vector<double> milliseconds;
    int unanswered = 0;
};

PingAnswers MeasurePingAnswers(XServer& server, const Game& program, int asks);
