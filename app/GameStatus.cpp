#include "app/GameStatus.h"

#include "compose/FrameComposer.h"

#include <QWidget>

GameStatus::GameStatus(QWidget& picture) : PicturePart(&picture) {}

// Where composition draws the points, so that a magnifier or the mouse finds them there.
QRect GameStatus::Area() const
{
    return ScoreBox;
}
