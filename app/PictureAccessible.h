#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class QWidget;

// The points as a screen reader reads them, as the picture shows them: a part of it in its
// accessible tree that draws nothing, named "Body: 20". It lives as a child
// object of the picture, whose accessible interface shows it as its one child.
class ScoreReadout : public QObject {
    Q_OBJECT

public:
    explicit ScoreReadout(QWidget& picture);

    // Called every frame. While the points stand it costs one comparison; a change
    // tells a screen reader, if one listens, and nothing more.
    void Follow(std::int32_t score)
    {
        if (score != score_)
            Changed(score);
    }
    QString Text() const;

private:
    void Changed(std::int32_t score);

    std::int32_t score_ = 0;
};
