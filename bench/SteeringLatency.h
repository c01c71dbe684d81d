#pragma once

#include "harness/Game.h"
#include "harness/Keyboard.h"
#include "harness/XServer.h"

#include <optional>
#include <vector>

// How long the handlebars take to answer a key, seen from outside. Each press of
// Left or Right is timed on the X server's clock, from the key event to the
// repaint that first shows the handlebar stem moved. A press whose answer cannot
// be told for sure (the stem hidden on a frame, the window repainted again before
// it was read) is counted apart, never turned into a number.
class SteeringLatency {
public:
    struct Figures {
        std::vector<double> milliseconds;  // one per press that was timed
        int presses = 0;
        int unreadable = 0;  // the stem hidden on a frame before it moved, or read after a later frame
        int unanswered = 0;  // the stem never moved
    };

    SteeringLatency(XServer& server, Game& game, Keyboard& keys);
    ~SteeringLatency();
    SteeringLatency(const SteeringLatency&) = delete;
    SteeringLatency& operator=(const SteeringLatency&) = delete;

    // Steers into the lane the presses keep to, far left of where the dogs wander
    // down the road (they start in the middle and drift a few pixels a step): a dog
    // hardly ever hides the stem there, or is run over and bumps the picture.
    void MoveToLane();
    // Steers to the middle of the road, where the dogs come down it: now and then one is run over.
    void MoveToDogLane();
    // Presses until `timed` presses are timed, giving up after twice as many.
    Figures Measure(int timed);

private:
    enum class Answer { Waiting, Moved, Unreadable };

    void OnEvent(const XEvent& event);
    void OnRepaint(const XEvent& event);
    std::optional<int> ReadStem() const;
    // The stem's place, read again for a while where it is hidden; throws if it stays so.
    int StemNow();
    // Steers until the handlebars rest with their x between these.
    void SteerInto(int leftmost, int rightmost);

    XServer& server_;
    Game& game_;
    Keyboard& keys_;
    QRect pictureArea_;  // in the window
    int ratio_ = 1;      // device pixels per picture pixel
    int listener_ = -1;
    int inputOpcode_ = 0;
    // The press being timed.
    unsigned int keyCode_ = 0;
    int stemBefore_ = 0;
    std::optional<Time> pressedAt_;
    Answer answer_ = Answer::Waiting;
    Time answeredAt_ = 0;
    bool timing_ = false;
};
