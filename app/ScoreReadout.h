#pragma once

#include "app/GameStatus.h"
#include "app/PicturePart.h"

#include <QString>

#include <cstdint>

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
