#include "dialogs/FormPosition.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentreOnScreen(QWidget& window, TPosition position)
{
    // Wayland lets no client place its windows: the compositor decides where they go.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    const QScreen* display = window.screen();
    if (display == nullptr)
        return;
    const QRect area = position == poDesktopCenter ? display->virtualGeometry() : display->geometry();
    const QSize size = window.frameGeometry().size();
    window.move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2);
}
