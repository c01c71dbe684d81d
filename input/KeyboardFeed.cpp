/*
 * Filters the whole application's events, turning key and activation events into calls on the
 * input reader. It consumes none of them, so widgets still get their keys.
 */
#include "input/KeyboardFeed.h"

#include "input/DXInput.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

KeyboardFeed::KeyboardFeed(QWidget& window, TDXInput& input)
    : window_(window)
    , input_(input)
{
    // An already active window may send no further activation event, so the flag is read once
    // here.
    input_.SetForeground(window_.isActiveWindow());
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyboardFeed::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // A key taken by a shortcut arrives only as ShortcutOverride; noting a press twice does no
    // harm.
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
        if (InWindow(watched))
            input_.Keyboard().Press(static_cast<const QKeyEvent&>(*event));
        break;
    case QEvent::KeyRelease:
        // Taken from any window: a key let go while a menu had the keyboard is up all the same.
        input_.Keyboard().Release(static_cast<const QKeyEvent&>(*event));
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (watched == &window_)
            input_.SetForeground(event->type() == QEvent::WindowActivate);
        break;
    default:
        break;
    }
    return false;
}

bool KeyboardFeed::InWindow(const QObject* watched) const
{
    // The type test must come first, as the filter also sees objects that are not widgets.
    return watched->isWidgetType() && static_cast<const QWidget*>(watched)->window() == &window_;
}
