/*
 * Wraps a QTimer that counts only while it is enabled, its interval is above zero and a handler is
 * set; the setters store a change and leave that decision to Restart.
 */
#include "app/Timer.h"

TTimer::TTimer(int interval, bool enabled, QObject* parent)
    : QObject(parent), interval_(interval), enabled_(enabled)
{
    // Window timers of 100 ms must not drift by Qt's coarse 5 %.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (onTimer_)
            onTimer_();
    });
}

void TTimer::SetEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

void TTimer::SetInterval(int interval)
{
    if (interval == interval_)
        return;
    interval_ = interval;
    Restart();
}

void TTimer::SetOnTimer(std::function<void()> handler)
{
    // Any call starts the interval anew; an empty handler stops the count.
    onTimer_ = std::move(handler);
    Restart();
}

void TTimer::Restart()
{
    timer_.stop();
    if (enabled_ && interval_ > 0 && onTimer_)
        timer_.start(interval_);
}
