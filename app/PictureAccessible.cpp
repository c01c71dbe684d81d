#include "app/PictureAccessible.h"

#include "display/DXDraw.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QWidget>

namespace {

// Where composition draws the points, in the picture (compose/Compose.cpp), so that
// a magnifier or the mouse finds them there.
constexpr QRect ScoreInPicture{200, 0, 80, 20};

ScoreReadout* ReadoutOf(const QWidget* picture)
{
    return picture->findChild<ScoreReadout*>(QString(), Qt::FindDirectChildrenOnly);
}

// The points: static text, a child of the picture.
class ScoreAccessible : public QAccessibleObject {
public:
    explicit ScoreAccessible(ScoreReadout* readout) : QAccessibleObject(readout) {}

    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.readOnly = true;
        return state;
    }
    QString text(QAccessible::Text which) const override
    {
        return which == QAccessible::Name ? static_cast<ScoreReadout*>(object())->Text() : QString();
    }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(object()->parent()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QRect rect() const override
    {
        const auto* picture = static_cast<const QWidget*>(object()->parent());
        return {picture->mapToGlobal(ScoreInPicture.topLeft()), ScoreInPicture.size()};
    }
    QWindow* window() const override
    {
        QAccessibleInterface* picture = parent();
        return picture != nullptr ? picture->window() : nullptr;
    }
};

// The picture is a canvas to a screen reader, with the points inside it.
class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(QWidget* picture) : QAccessibleWidget(picture, QAccessible::Canvas) {}

    int childCount() const override { return QAccessibleWidget::childCount() + (ReadoutOf(widget()) != nullptr ? 1 : 0); }
    QAccessibleInterface* child(int index) const override
    {
        ScoreReadout* readout = ReadoutOf(widget());
        if (readout != nullptr && index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(readout);
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        ScoreReadout* readout = ReadoutOf(widget());
        if (readout != nullptr && child != nullptr && child->object() == readout)
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }
};

QAccessibleInterface* PictureParts(const QString& className, QObject* object)
{
    if (className == QLatin1String(TDXDraw::staticMetaObject.className()) && object->isWidgetType())
        return new PictureAccessible(static_cast<QWidget*>(object));
    if (className == QLatin1String(ScoreReadout::staticMetaObject.className()))
        return new ScoreAccessible(static_cast<ScoreReadout*>(object));
    return nullptr;
}

// Qt keeps the first interface it makes for an object, so the factory must be in
// place before the picture is made: from the start of the application on.
void InstallPictureParts()
{
    QAccessible::installFactory(PictureParts);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallPictureParts)

ScoreReadout::ScoreReadout(QWidget& picture) : QObject(&picture) {}

QString ScoreReadout::Text() const
{
    // Made when asked for, so that a change with nobody listening costs no string.
    return QStringLiteral("Body: %1").arg(score_);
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
