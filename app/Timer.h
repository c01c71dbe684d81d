#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// A window timer: ticks on the main thread between frames, late ticks merge
// into one. Setting Enabled or Interval to the value it has does nothing;
// changing either starts the full interval anew.
class TTimer : public QObject {
    Q_OBJECT

public:
    explicit TTimer(int interval, bool enabled, QObject* parent = nullptr);

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    int Interval() const { return interval_; }
    void SetInterval(int interval);
    void SetOnTimer(std::function<void()> handler);

    // Milliseconds until the next tick, or -1 while not counting.
    int RemainingTime() const { return timer_.remainingTime(); }

private:
    void Restart();

    QTimer timer_;
    std::function<void()> onTimer_;
    int interval_;
    bool enabled_;
};
