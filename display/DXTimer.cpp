/*
 * Calls a handler from a zero-interval timer with the number of intervals gone by since the last
 * frame, and measures the frame rate on the way. Being switched on and the application's
 * activation together decide whether the loop is attached, while holds are counted apart from
 * that. The idle timer runs only when the loop is attached and no hold is left, and its passes go
 * through DoIdle.
 */
#include "display/DXTimer.h"

#include "game/Rounding.h"

#include <QGuiApplication>

#include <algorithm>
#include <chrono>

namespace {

constexpr std::uint32_t MeasuringWindowMs = 1000;

// count × 1000 / span, rounded.
std::int32_t FramesPerSecond(std::uint32_t count, std::uint32_t span)
{
    // The product is taken in 64 bits so that a large count cannot overflow it: 90 frames in 1500
    // ms give 90000 / 1500 = 60.
    return static_cast<std::int32_t>(DivideHalfEven(std::uint64_t{count} * MeasuringWindowMs, span));
}

}  // namespace

std::uint32_t TDXTimer::SystemMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TDXTimer::TDXTimer(QObject* parent, Clock clock) : QObject(parent), clock_(std::move(clock))
{
    idle_.setInterval(0);
    connect(&idle_, &QTimer::timeout, this, &TDXTimer::DoIdle);
    // Without a GUI application (as in tests of the timer alone) nothing reports activation.
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        applicationActive_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
        connect(gui, &QGuiApplication::applicationStateChanged, this,
                [this](Qt::ApplicationState state) { ApplicationActivated(state == Qt::ApplicationActive); });
    }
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
    // Time starts afresh, so that the pause before attaching does not reach the handler as lag.
    lastFrameTime_ = clock_();
    windowStart_ = lastFrameTime_;
    UpdateIdleTimer();
}

void TDXTimer::Detach()
{
    attached_ = false;
    UpdateIdleTimer();
}

void TDXTimer::Hold()
{
    ++holds_;
    UpdateIdleTimer();
}

void TDXTimer::Release()
{
    --holds_;
    UpdateIdleTimer();
}

void TDXTimer::UpdateIdleTimer()
{
    if (attached_ && holds_ == 0)
        idle_.start();
    else
        idle_.stop();
}

void TDXTimer::DoIdle()
{
    const std::uint32_t now = clock_();
    // Unsigned subtraction stays right across the clock's wrap: 5 - 4294967290 gives 11.
    const std::uint32_t elapsed = now - lastFrameTime_;
    if (elapsed < interval_)
        return;
    lastFrameTime_ = now;
    // Whole intervals passed, at least 1: 35 ms at an interval of 10 give 3. An interval of 0
    // divides as 1.
    const std::uint32_t lag = std::max<std::uint32_t>(elapsed / std::max<std::uint32_t>(interval_, 1), 1);
    ++frameCount_;
    const std::uint32_t span = std::max<std::uint32_t>(now - windowStart_, 1);
    if (span >= MeasuringWindowMs) {
        measuredFps_ = FramesPerSecond(frameCount_, span);
        frameCount_ = 0;
        windowStart_ = now;
    }
    if (onTimer_)
        onTimer_(static_cast<std::int32_t>(std::min<std::uint32_t>(lag, INT32_MAX)));
}
