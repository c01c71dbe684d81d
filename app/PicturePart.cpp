/*
 * Describes the picture and the PicturePart objects beneath it to Qt's accessibility layer. Qt
 * hands an object to the factory PictureParts, which answers with a canvas interface for the
 * drawing control, a part interface for a PicturePart, or null. Neither interface stores a list of
 * children: each query reads the QObject tree afresh, so parts added or deleted later show up
 * without any bookkeeping.
 */
#include "app/PicturePart.h"

#include "display/DXDraw.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

QList<PicturePart*> PartsOf(const QObject* holder)
{
    // Direct children only: a part nested in another part would otherwise be listed under the
    // picture as well.
    return holder->findChildren<PicturePart*>(QString(), Qt::FindDirectChildrenOnly);
}

// Climbs past parents that are not widgets, so a part at any depth finds its picture: from a
// ScoreReadout through its GameStatus to the widget. Null if no widget is above.
const QWidget* PictureOf(const QObject* part)
{
    const QObject* up = part->parent();
    while (up != nullptr && !up->isWidgetType())
        up = up->parent();
    return static_cast<const QWidget*>(up);
}

// A part, as its own virtual functions describe it, with the parts under it as children.
class PartAccessible : public QAccessibleObject {
public:
    explicit PartAccessible(PicturePart* part) : QAccessibleObject(part) {}

    QAccessible::Role role() const override { return Part()->Role(); }
    QAccessible::State state() const override { return Part()->State(); }
    QString text(QAccessible::Text which) const override { return which == QAccessible::Name ? Part()->Name() : QString(); }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(object()->parent()); }
    QAccessibleInterface* child(int index) const override
    {
        const auto parts = PartsOf(object());
        return index >= 0 && index < parts.size() ? QAccessible::queryAccessibleInterface(parts[index]) : nullptr;
    }
    int childCount() const override { return static_cast<int>(PartsOf(object()).size()); }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child != nullptr ? static_cast<int>(PartsOf(object()).indexOf(child->object())) : -1;
    }
    QRect rect() const override
    {
        const QWidget* picture = PictureOf(object());
        const QRect area = Part()->Area();
        // An empty area yields an empty rectangle rather than one of no size at a real screen
        // position.
        if (picture == nullptr || area.isEmpty())
            return {};
        return {picture->mapToGlobal(area.topLeft()), area.size()};
    }
    QWindow* window() const override
    {
        QAccessibleInterface* up = parent();
        return up != nullptr ? up->window() : nullptr;
    }

private:
    PicturePart* Part() const { return static_cast<PicturePart*>(object()); }
};

// The picture is a canvas to a screen reader, with its parts inside it.
class PictureAccessible : public QAccessibleWidget {
public:
    explicit PictureAccessible(QWidget* picture) : QAccessibleWidget(picture, QAccessible::Canvas) {}

    int childCount() const override { return QAccessibleWidget::childCount() + static_cast<int>(PartsOf(widget()).size()); }
    QAccessibleInterface* child(int index) const override
    {
        // Widget children come first and parts follow: with two widgets and one part, index 2
        // gives parts[0]. indexOfChild adds the same offset, and the two must stay in step.
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return QAccessibleWidget::child(index);
        const auto parts = PartsOf(widget());
        return index - widgets < parts.size() ? QAccessible::queryAccessibleInterface(parts[index - widgets]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child != nullptr) {
            if (const auto at = PartsOf(widget()).indexOf(child->object()); at >= 0)
                return QAccessibleWidget::childCount() + static_cast<int>(at);
        }
        return QAccessibleWidget::indexOfChild(child);
    }
};

QAccessibleInterface* PictureParts(const QString& className, QObject* object)
{
    if (className == QLatin1String(TDXDraw::staticMetaObject.className()) && object->isWidgetType())
        return new PictureAccessible(static_cast<QWidget*>(object));
    // Matched by cast, not by class name, so a new kind of part needs no entry here.
    if (auto* part = qobject_cast<PicturePart*>(object))
        return new PartAccessible(part);
    return nullptr;
}

}  // namespace

void InstallPictureParts()
{
    QAccessible::installFactory(PictureParts);
}
