#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

class QSocketNotifier;

// Runs its handler once, from the event loop, at a moment of the steady clock.
// Qt's timers count whole milliseconds; on Linux a timer descriptor wakes the
// loop within some microseconds of the moment, elsewhere a precise Qt timer does
// what it can. Either way the loop goes on handling events until then.
class PreciseTimer : public QObject {
    Q_OBJECT

public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit PreciseTimer(std::function<void()> handler, QObject* parent = nullptr);
    ~PreciseTimer() override;

    // A moment already past runs the handler on the loop's next pass. Replaces any moment set before.
    void StartAt(TimePoint when);
    void Stop();
    bool Active() const { return active_; }

private:
    void Fire();

    std::function<void()> handler_;
    QTimer fallback_;
    int descriptor_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool active_ = false;
};
