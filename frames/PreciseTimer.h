#pragma once

#include "frames/WakeUp.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// Runs its handler once, from the event loop, at a moment of the steady clock.
// Where the platform has a precise wake-up (WakeUp.h) it wakes the loop within some
// microseconds of the moment; elsewhere a precise Qt timer does what it can. Either
// way the loop goes on handling events until then.
class PreciseTimer : public QObject {
    Q_OBJECT

public:
    using TimePoint = WakeUp::TimePoint;

    explicit PreciseTimer(std::function<void()> handler, QObject* parent = nullptr);
    ~PreciseTimer() override;

    // A moment already past runs the handler on the loop's next pass. Replaces any moment set before.
    void StartAt(TimePoint when);
    void Stop();
    bool Active() const { return active_; }

private:
    void Fire();

    std::function<void()> handler_;
    std::unique_ptr<WakeUp> wakeUp_;
    QTimer fallback_;
    bool active_ = false;
};
