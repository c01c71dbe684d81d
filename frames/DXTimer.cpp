/*
 * Runs frames as a chain in which each DoIdle ends by arming the next turn, through either the
 * one-shot timer or an update request of the followed window. The chain runs only while the loop
 * is attached and no hold is out. Whatever changes either condition goes through ArmNextFrame,
 * which starts or stops it.
 */
#include "frames/DXTimer.h"

#include "game/Rounding.h"

#include <QEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>
#include <chrono>

namespace {

constexpr std::uint32_t MeasuringWindowMs = 1000;

// count × 1000 / span, rounded.
std::int32_t FramesPerSecond(std::uint32_t count, std::uint32_t span)
{
    // Multiplied in 64 bits, as the product outgrows 32 bits from about 4.3 million frames. 61
    // frames in 1016 ms give 60.
    return static_cast<std::int32_t>(DivideHalfEven(std::uint64_t{count} * MeasuringWindowMs, span));
}

}  // namespace

std::uint32_t TDXTimer::SystemMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TDXTimer::TDXTimer(QObject* parent, Clock clock)
    : QObject(parent), clock_(std::move(clock)), start_([this] { DoIdle(); })
{
    // Without a GUI application (as in tests of the timer alone) nothing reports activation.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        applicationActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { ApplicationActivated(state == Qt::ApplicationActive); });
    }
}

void TDXTimer::SetPacer(FramePacer* pacer)
{
    pacer_ = pacer;
    ArmNextFrame();
}

void TDXTimer::FollowUpdateRequests(QWindow* window)
{
    if (refreshWindow_ != nullptr)
        refreshWindow_->removeEventFilter(this);
    refreshWindow_ = window;
    if (refreshWindow_ != nullptr)
        refreshWindow_->installEventFilter(this);
    ArmNextFrame();
}

bool TDXTimer::eventFilter(QObject* watched, QEvent* event)
{
    // The window paints on the same request too, so it is passed on.
    if (watched == refreshWindow_ && event->type() == QEvent::UpdateRequest && updateRequested_) {
        // Cleared before the frame runs, because DoIdle arms the next request and sets it again;
        // clearing it afterwards would stop the loop.
        updateRequested_ = false;
        DoIdle();
    }
    return QObject::eventFilter(watched, event);
}

void TDXTimer::SetEnabled(bool enabled)
{
    if (enabled == running_)
        return;
    if (running_)
        Detach();
    running_ = enabled;
    if (running_ && (!activeOnly_ || applicationActive_))
        Attach();
}

void TDXTimer::ApplicationActivated(bool active)
{
    if (active == applicationActive_)
        return;
    // Recorded even while the timer is switched off, since SetEnabled reads it to decide whether
    // to attach.
    applicationActive_ = active;
    if (!running_ || !activeOnly_)
        return;
    if (active)
        Attach();
    else
        Detach();
}

void TDXTimer::Attach()
{
    attached_ = true;
    // Starting from the present keeps the time spent detached out of the first frame's lag.
    lastFrameTime_ = clock_();
    windowStart_ = lastFrameTime_;
    ArmNextFrame();
}

void TDXTimer::Detach()
{
    attached_ = false;
    ArmNextFrame();
}

void TDXTimer::Hold()
{
    ++holds_;
    ArmNextFrame();
}

void TDXTimer::Release()
{
    --holds_;
    ArmNextFrame();
}

void TDXTimer::ArmNextFrame()
{
    if (!attached_ || holds_ > 0) {
        start_.Stop();
        // A request already made to the window cannot be taken back; with the flag cleared,
        // eventFilter lets it pass without running a frame.
        updateRequested_ = false;
        return;
    }
    if (refreshWindow_ != nullptr) {
        start_.Stop();
        updateRequested_ = true;
        refreshWindow_->requestUpdate();
        return;
    }
    start_.StartAt(pacer_ != nullptr ? pacer_->NextFrameStart() : std::chrono::steady_clock::now());
}

void TDXTimer::DoIdle()
{
    const std::uint32_t now = clock_();
    // Unsigned subtraction stays right across the clock's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const std::uint32_t elapsed = now - lastFrameTime_;
    // Too early for a frame: lastFrameTime_ stays as it is, so the elapsed time keeps growing
    // until it reaches the interval.
    if (elapsed < interval_) {
        ArmNextFrame();
        return;
    }
    lastFrameTime_ = now;
    // Whole intervals since the last frame, at least 1: 50 ms at an interval of 16 gives 3. An
    // interval of 0 divides as 1.
    const std::uint32_t lag = std::max<std::uint32_t>(elapsed / std::max<std::uint32_t>(interval_, 1), 1);
    ++frameCount_;
    const std::uint32_t span = std::max<std::uint32_t>(now - windowStart_, 1);
    if (span >= MeasuringWindowMs) {
        measuredFps_ = FramesPerSecond(frameCount_, span);
        frameCount_ = 0;
        windowStart_ = now;
    }
    if (pacer_ != nullptr)
        pacer_->FrameStarted();
    if (onTimer_)
        onTimer_(static_cast<std::int32_t>(std::min<std::uint32_t>(lag, INT32_MAX)));
    // Armed after the handler, so the pacer plans from the frame just shown, and a handler that
    // switched the timer off is obeyed.
    ArmNextFrame();
}
