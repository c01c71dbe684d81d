#pragma once

#include <QAccessible>
#include <QObject>
#include <QRect>
#include <QString>

#include <cstdint>

class QWidget;

// A part of the picture in its accessible tree that draws nothing of its own: a child
// object of the picture, or of another part. The picture shows its parts as its
// children, and a part shows the parts under it.
class PicturePart : public QObject {
    Q_OBJECT

public:
    explicit PicturePart(QObject* parent) : QObject(parent) {}

    virtual QAccessible::Role Role() const = 0;
    virtual QString Name() const = 0;
    virtual QAccessible::State State() const { return {}; }
    // Where it lies in the picture's own coordinates; empty where it shows nowhere.
    virtual QRect Area() const = 0;
};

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

// The points as a screen reader reads them, as the picture shows them: "Body: 20".
class ScoreReadout : public PicturePart {
    Q_OBJECT

public:
    explicit ScoreReadout(GameStatus& status) : PicturePart(&status) {}

    // Called every frame. While the points stand it costs one comparison; a change
    // tells a screen reader's view of the tree, if one listens, and says whether it was one.
    bool Follow(std::int32_t score)
    {
        if (score == score_)
            return false;
        Changed(score);
        return true;
    }
    QString Text() const;

    QAccessible::Role Role() const override { return QAccessible::StaticText; }
    QString Name() const override { return Text(); }
    QAccessible::State State() const override;
    QRect Area() const override;

private:
    void Changed(std::int32_t score);

    std::int32_t score_ = 0;
};
