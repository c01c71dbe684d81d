#include "dialogs/FormPosition.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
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
// may have kept the inside where it was asked to go, or put the frame's corner there; if the
// window is still anywhere else once the looking is over, someone moved it on purpose, and it
// stays put.
class FrameCentring : public QObject {
public:
    FrameCentring(QWidget& window, TPosition position)
        : QObject(&window), window_(window.windowHandle()), position_(position), placedAt_(window.geometry().topLeft())
    {
        if (!window_) {
            deleteLater();
            return;
        }
        window_->installEventFilter(this);
        // A window manager may tell the frame only after the window shows (KWin does, now and
        // then), and Qt sends no event when it does: so the frame is looked for again, a while.
        lookAgain_.setSingleShot(true);
        lookAgain_.setInterval(LookAgainMs);
        connect(&lookAgain_, &QTimer::timeout, this, &FrameCentring::Look);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Expose:
        case QEvent::Move:
            Look();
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
    // Without a frame by then there is no window manager, or one that draws none.
    static constexpr int LookAgainMs = 20;
    static constexpr int LooksAtMost = 100;

    void Look()
    {
        if (!window_->isExposed())
            return;
        // On a busy machine the frame may be known before the window's place is: until the
        // place is one of the two the window manager could have made of ours, look again.
        if (const QMargins frame = window_->frameMargins(); Framed(frame) && Untouched(frame)) {
            Finish();
            CentreFrame();
        } else if (++looks_ >= LooksAtMost) {
            Finish();
        } else if (!lookAgain_.isActive()) {
            lookAgain_.start();
        }
    }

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
        lookAgain_.stop();
        window_->removeEventFilter(this);
        deleteLater();
    }

    QPointer<QWindow> window_;
    TPosition position_;
    QPoint placedAt_;  // the inside's corner, where the first centring asked for it
    QTimer lookAgain_;
    int looks_ = 0;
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
