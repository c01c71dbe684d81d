#pragma once

#include "harness/Game.h"
#include "harness/Keyboard.h"
#include "harness/XServer.h"

#include <QImage>

#include <chrono>

// Steers the handlebars under the dog coming down the road until one is run
// over, watching the picture as a player would.
class Autopilot {
public:
    Autopilot(XServer& server, Game& game, Keyboard& keys) : server_(server), game_(game), keys_(keys) {}

    struct Outcome {
        bool hit = false;        // the picture jumped up: the bump of a dog run over
        std::chrono::system_clock::time_point seenAt;  // when the picture showing it was read
        QImage atHit;            // the picture at that moment, in the screen's pixels
        QImage aboveAtHit;       // and the rows above it, as high as the bump lifts it
        bool bumpEnded = false;  // and it came back down
    };
    Outcome RunOverADog(std::chrono::milliseconds timeout);

private:
    void Steer(int towards);
    void Hold(KeySym key, bool& held, bool want);

    XServer& server_;
    Game& game_;
    Keyboard& keys_;
    bool left_ = false;
    bool right_ = false;
};
