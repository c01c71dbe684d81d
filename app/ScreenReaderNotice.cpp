// For a Qt without an announcement event (6.4 here): a phrase is a notification that
// shows in the game's status bar. Orca 43 speaks a notification when it shows, whatever
// has the focus, and inside a status bar without naming its kind; it drops the name and
// description changes that Qt 6.4 sends, which carry no text.
#include "app/Announcer.h"
#include "app/GameStatus.h"
#include "app/PicturePart.h"

namespace {

class GameNews : public PicturePart {
    Q_OBJECT

public:
    explicit GameNews(GameStatus& status) : PicturePart(&status) {}

    void SetPhrase(const QString& phrase) { phrase_ = phrase; }

    QAccessible::Role Role() const override { return QAccessible::Notification; }
    QString Name() const override { return phrase_; }
    QAccessible::State State() const override
    {
        QAccessible::State state;
        state.invisible = phrase_.isEmpty();
        return state;
    }
    // It draws nothing, so that a review of the screen passes it by.
    QRect Area() const override { return {}; }

private:
    QString phrase_;
};

}  // namespace

void SayToScreenReader(GameStatus& status, const QString& phrase)
{
    auto* news = status.findChild<GameNews*>(QString(), Qt::FindDirectChildrenOnly);
    if (news == nullptr)
        news = new GameNews(status);
    news->SetPhrase(phrase);
    // The name change makes the screen reader forget the name it may keep; the showing
    // is what it speaks.
    QAccessibleEvent renamed(news, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
    QAccessibleEvent shown(news, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

#include "ScreenReaderNotice.moc"
