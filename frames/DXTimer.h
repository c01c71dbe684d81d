#pragma once

#include "frames/FramePacer.h"
#include "frames/PreciseTimer.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

class QWindow;

// The frame loop: runs its handler frame after frame while it is switched on
// and, with ActiveOnly, the application is active. When each frame starts is
// its pacer's to say (by default at once), or the refresh signal of a window it
// follows; until then the event loop handles events, and key events are read
// before the frame. It counts the frames into MeasuredFps, measured over windows
// of at least a second.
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
    // Says when frames start; without one, each starts as soon as the event loop is free.
    void SetPacer(FramePacer* pacer);
    // Frames then start on the window's update requests, which follow the display's
    // refresh, rather than when the pacer says; null goes back to the pacer.
    void FollowUpdateRequests(QWindow* window);

    std::int32_t MeasuredFps() const { return measuredFps_; }
    bool Attached() const { return attached_; }
    // How many FrameHolds stop the frames now.
    int Holds() const { return holds_; }

    // The application became, or stopped being, the one the user works in.
    void ApplicationActivated(bool active);

    // One frame's turn; the frame timer calls it, and tests drive it directly.
    void DoIdle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class FrameHold;

    // While a menu is tracked or an error box is shown, frames stop until every
    // hold is released. Times and counts are left alone.
    void Hold();
    void Release();
    void Attach();
    void Detach();
    void ArmNextFrame();

    Clock clock_;
    Handler onTimer_;
    FramePacer* pacer_ = nullptr;
    PreciseTimer start_;
    QPointer<QWindow> refreshWindow_;
    bool updateRequested_ = false;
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
