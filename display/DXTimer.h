#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

// The frame loop: runs its handler on every idle pass of the event loop while it
// is switched on and, with ActiveOnly, the application is active. It counts the
// frames into MeasuredFps, measured over windows of at least a second.
class TDXTimer : public QObject {
    Q_OBJECT

public:
    // Unsigned milliseconds that wrap around, like a system tick counter.
    using Clock = std::function<std::uint32_t()>;
    using Handler = std::function<void(std::int32_t lagCount)>;

    static std::uint32_t SystemMilliseconds();

    explicit TDXTimer(QObject* parent = nullptr, Clock clock = SystemMilliseconds);

    bool Enabled() const { return running_; }
    void SetEnabled(bool enabled);
    std::uint32_t Interval() const { return interval_; }
    void SetInterval(std::uint32_t interval) { interval_ = interval; }
    void SetActiveOnly(bool activeOnly) { activeOnly_ = activeOnly; }
    void SetOnTimer(Handler handler) { onTimer_ = std::move(handler); }

    std::int32_t MeasuredFps() const { return measuredFps_; }
    bool Attached() const { return attached_; }
    // How many FrameHolds stop the frames now.
    int Holds() const { return holds_; }

    // The application became, or stopped being, the one the user works in.
    void ApplicationActivated(bool active);

    // One idle pass; the idle timer calls it, and tests drive it directly.
    void DoIdle();

private:
    friend class FrameHold;

    // A menu being tracked, or an error box, runs no idle passes: frames stop
    // until every hold is released. Times and counts are left alone.
    void Hold();
    void Release();
    void Attach();
    void Detach();
    void UpdateIdleTimer();

    Clock clock_;
    Handler onTimer_;
    QTimer idle_;
    bool running_ = false;
    bool attached_ = false;
    bool activeOnly_ = true;
    bool applicationActive_ = false;
    int holds_ = 0;
    std::uint32_t interval_ = 0;
    std::uint32_t lastFrameTime_ = 0;
    std::uint32_t windowStart_ = 0;
    std::uint32_t frameCount_ = 0;
    std::int32_t measuredFps_ = 0;
};

// Holds the frame loop for as long as it lives.
class FrameHold {
public:
    explicit FrameHold(TDXTimer& timer) : timer_(timer) { timer_.Hold(); }
    ~FrameHold() { timer_.Release(); }
    FrameHold(const FrameHold&) = delete;
    FrameHold& operator=(const FrameHold&) = delete;

private:
    TDXTimer& timer_;
};
