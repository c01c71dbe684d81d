#include "dialogs/FormPosition.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

// A Wayland compositor places every window itself; a client cannot even learn where it is.
bool WindowSystemPlacesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

QRect FreeArea(const QScreen& display, TPosition position)
{
    return position == poDesktopCenter ? display.availableVirtualGeometry() : display.availableGeometry();
}

QPoint CentredTopLeft(const QRect& area, QSize frame)
{
    return {area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2};
}

// Waits until the window manager has framed the window, then centres the frame, once. Until
// the window first shows, the frame Qt reports may be half built (1 by 1 pixel, say, while the
// window manager sets it up), so only a whole frame seen after that counts. The window manager
// may have kept the inside where it was asked to go, or put the frame's corner there; anywhere
// else, someone moved the window on purpose, and it stays put.
class FrameCentring : public QObject {
public:
    FrameCentring(QWidget& window, TPosition position)
        : QObject(&window), window_(window.windowHandle()), position_(position), placedAt_(window.geometry().topLeft())
    {
        if (window_)
            window_->installEventFilter(this);
        else
            deleteLater();
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
            if (const QMargins frame = window_->frameMargins(); window_->isExposed() && Framed(frame)) {
                Finish();
                if (Untouched(frame))
                    CentreFrame();
            }
            break;
        case QEvent::Hide:
            Finish();
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A frame lies around the window on every side.
    static bool Framed(const QMargins& frame)
    {
        return !frame.isNull() && frame.left() >= 0 && frame.top() >= 0 && frame.right() >= 0 && frame.bottom() >= 0;
    }

    bool Untouched(const QMargins& frame) const
    {
        const QPoint inside = window_->position();
        return inside == placedAt_ || inside == placedAt_ + QPoint(frame.left(), frame.top());
    }

    void CentreFrame()
    {
        const QScreen* display = window_->screen();
        if (display == nullptr)
            return;
        const QPoint target = CentredTopLeft(FreeArea(*display, position_), window_->frameGeometry().size());
        if (window_->framePosition() != target)
            window_->setFramePosition(target);
    }

    void Finish()
    {
        window_->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWindow> window_;
    TPosition position_;
    QPoint placedAt_;  // the inside's corner, where the first centring asked for it
};

}  // namespace

void CentreOnScreen(QWidget& window, TPosition position)
{
    if (WindowSystemPlacesWindows())
        return;
    const QScreen* display = window.screen();
    if (display == nullptr)
        return;
    window.move(CentredTopLeft(FreeArea(*display, position), window.frameGeometry().size()));
    new FrameCentring(window, position);
}
