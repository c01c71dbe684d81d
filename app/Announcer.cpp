#include "app/Announcer.h"

#include "app/PictureAccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>

#include <utility>

Announcer::Announcer(GameStatus& status) : QObject(&status), status_(status)
{
    spacing_.setSingleShot(true);
    spacing_.setInterval(SpacingMs);
    connect(&spacing_, &QTimer::timeout, this, &Announcer::SayWaiting);
}

void Announcer::Say(const QString& phrase)
{
    if (!QAccessible::isActive() || !InFront())
        return;
    if (spacing_.isActive())
        waiting_ = phrase;
    else
        SayNow(phrase);
}

bool Announcer::InFront() const
{
    // Under a dialog the screen reader is reading the dialog, and a menu holds the world.
    const auto* picture = static_cast<const QWidget*>(status_.parent());
    return picture->window()->isActiveWindow() && QApplication::activePopupWidget() == nullptr;
}

void Announcer::SayNow(const QString& phrase)
{
    SayToScreenReader(status_, phrase);
    spacing_.start();
}

void Announcer::SayWaiting()
{
    if (waiting_.isEmpty())
        return;
    const QString phrase = std::exchange(waiting_, QString());
    if (InFront())
        SayNow(phrase);
}
