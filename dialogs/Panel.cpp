#include "dialogs/Panel.h"

#include <QPainter>

namespace {

// Draws one bevel along the inside of `rect` and shrinks `rect` past it. The
// light or dark edge of the top and left stops one pixel short of the far
// corners, which belong to the bottom and right edge, as in the classic toolkit.
void DrawBevel(QPainter& painter, QRect& rect, TPanel::TBevel bevel, const QPalette& palette)
{
    if (bevel == TPanel::bvNone)
        return;
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor& topLeft = bevel == TPanel::bvRaised ? light : dark;
    const QColor& bottomRight = bevel == TPanel::bvRaised ? dark : light;
    painter.fillRect(rect.left(), rect.top(), rect.width() - 1, 1, topLeft);
    painter.fillRect(rect.left(), rect.top(), 1, rect.height() - 1, topLeft);
    painter.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
    painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
    rect.adjust(1, 1, -1, -1);
}

}  // namespace

TPanel::TPanel(QWidget* parent) : QFrame(parent)
{
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
}

void TPanel::setBevelOuter(TBevel bevel)
{
    bevelOuter_ = bevel;
    update();
}

void TPanel::setBevelInner(TBevel bevel)
{
    bevelInner_ = bevel;
    update();
}

void TPanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    QRect edge = rect();
    DrawBevel(painter, edge, bevelOuter_, palette());
    DrawBevel(painter, edge, bevelInner_, palette());
}
