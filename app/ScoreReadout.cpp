#include "app/ScoreReadout.h"

#include "compose/FrameComposer.h"

#include <QAccessible>

QString ScoreReadout::Text() const
{
    return QStringLiteral("Body: %1").arg(score_);
}

QAccessible::State ScoreReadout::State() const
{
    QAccessible::State state;
    state.readOnly = true;
    return state;
}

QRect ScoreReadout::Area() const
{
    return ScoreBox;
}

void ScoreReadout::Changed(std::int32_t score)
{
    score_ = score;
    // Without a screen reader Qt is not active, and nothing more is done.
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
