// For a Qt with an announcement event (6.8 on): the screen reader is asked to say the
// phrase at once, over what it is saying.
#include "app/Announcer.h"
#include "app/GameStatus.h"

void SayToScreenReader(GameStatus& status, const QString& phrase)
{
    QAccessibleAnnouncementEvent event(&status, phrase);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Assertive);
    QAccessible::updateAccessibility(&event);
}
