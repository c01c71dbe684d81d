/*
 * Paces phrases to a screen reader by whether one single-shot timer runs. While it is stopped, a
 * phrase goes out at once and starts it. While it runs, phrases queue, and a timeout sends the
 * oldest and starts it again.
 */
#include "app/Announcer.h"

#include "app/GameStatus.h"

#include <QAccessible>
#include <QApplication>
#include <QWidget>


Announcer::Announcer(GameStatus& status) : QObject(&status), status_(status)
{
    spacing_.setSingleShot(true);
    spacing_.setInterval(SpacingMs);
    connect(&spacing_, &QTimer::timeout, this, &Announcer::SayWaiting);
}

void Announcer::Say(Topic topic, const QString& phrase)
{
    if (!QAccessible::isActive() || !InFront())
        return;
    if (!spacing_.isActive()) {
        SayNow(phrase);
        return;
    }
    // At most one phrase per topic waits, and the newer goes last: Points, Sounds, then Points
    // again leaves Sounds, Points.
    Withdraw(topic);
    waiting_.emplace_back(topic, phrase);
}

void Announcer::Withdraw(Topic topic)
{
    std::erase_if(waiting_, [topic](const auto& waiting) { return waiting.first == topic; });
}

bool Announcer::InFront() const
{
    // Under a dialog the screen reader is reading the dialog, and a menu holds the world.
    const auto* picture = static_cast<const QWidget*>(status_.parent());
    return picture->window()->isActiveWindow() && QApplication::activeModalWidget() == nullptr
           && QApplication::activePopupWidget() == nullptr;
}

void Announcer::SayNow(const QString& phrase)
{
    SayToScreenReader(status_, phrase);
    spacing_.start();
}

void Announcer::SayWaiting()
{
    if (waiting_.empty())
        return;
    const QString phrase = waiting_.front().second;
    waiting_.erase(waiting_.begin());
    // Out of front, the whole queue is dropped and the timer stays stopped, so the next accepted
    // phrase goes out at once.
    if (InFront())
        SayNow(phrase);
    else
        waiting_.clear();
}
