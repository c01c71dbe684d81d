#pragma once

#include "app/PicturePart.h"

class QWidget;

// The points and the news of the game, where the picture shows the points: a status
// bar, as screen readers know it, holding the score text. A screen reader reads it on
// request ("read the status bar"), and says a notification inside it without naming
// its kind.
class GameStatus : public PicturePart {
    Q_OBJECT

public:
    explicit GameStatus(QWidget& picture);

    QAccessible::Role Role() const override { return QAccessible::StatusBar; }
    QString Name() const override { return {}; }
    QRect Area() const override;
};
