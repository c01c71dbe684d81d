#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <utility>
#include <vector>

class GameStatus;

// Says a short phrase to a screen reader, if one listens, while the game's window is in
// front with no menu open over it: the new points, the pause, the sounds. Each phrase
// is said once. A screen reader speaks what it is told in turn, so phrases are said at
// most one per spacing; one that comes sooner waits for the rest of it, and a newer one
// of the same topic takes its place, so that the newest is said and stale ones not at all.
class Announcer : public QObject {
    Q_OBJECT

public:
    static constexpr int SpacingMs = 300;

    enum class Topic { Game, Points, Sounds };

    explicit Announcer(GameStatus& status);

    void Say(Topic topic, const QString& phrase);
    // A phrase of this topic that waits is no longer true: a new game's points, say.
    void Withdraw(Topic topic);

private:
    bool InFront() const;
    void SayNow(const QString& phrase);
    void SayWaiting();

    GameStatus& status_;
    QTimer spacing_;
    std::vector<std::pair<Topic, QString>> waiting_;  // in the order they came
};

// How a phrase reaches a screen reader: CMake builds one of two files for it, a
// notification in the game's status bar (ScreenReaderNotice.cpp), or Qt's announcement
// event where Qt has one (ScreenReaderAnnouncement.cpp, Qt 6.8 on).
void SayToScreenReader(GameStatus& status, const QString& phrase);
