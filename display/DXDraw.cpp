#include "display/DXDraw.h"

#include "display/WaylandSurface.h"
#include "display/X11SharedImage.h"

#include <QPaintEvent>
#include <QScreen>

#include <stdexcept>

TDXDraw::TDXDraw(QWidget* parent, QSize surfaceSize) : QWidget(parent), surfaceSize_(surfaceSize)
{
    setFixedSize(surfaceSize_);
    // The window keeps its keyboard focus here, so the menu bar has somewhere to give it back to.
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted here, so Qt need not paint the window underneath first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TDXDraw::~TDXDraw()
{
    Finalize();
}

void TDXDraw::Initialize()
{
    if (setUpTried_)
        return;
    setUpTried_ = true;
    presenter_ = X11SharedImage::Create(*this, surfaceSize_);
    if (presenter_ == nullptr)
        presenter_ = CreateWaylandSurface(*this, surfaceSize_);
    if (presenter_ != nullptr) {
        surfaceCount_ = SurfacePresenter::ImageCount;
        for (int i = 0; i < surfaceCount_; ++i)
            surfaces_[static_cast<std::size_t>(i)] = &presenter_->Image(i);
    } else {
        ownSurface_ = QImage(surfaceSize_, QImage::Format_RGB32);
    }
    for (int i = 0; i < surfaceCount_; ++i) {
        QImage& surface = *surfaces_[static_cast<std::size_t>(i)];
        if (surface.isNull() || surfaceSize_.isEmpty())
            throw std::runtime_error("Nelze vytvořit kreslicí plochu hry: nedostatek paměti.");
        surface.fill(0U);
        if (!canvases_[static_cast<std::size_t>(i)].begin(&surface))
            throw std::runtime_error("Nelze kreslit na kreslicí plochu hry.");
    }
    initialized_ = true;
    if (onInitialize_)
        onInitialize_();
}

void TDXDraw::Finalize()
{
    if (!initialized_)
        return;
    if (onFinalize_)
        onFinalize_();
    initialized_ = false;
    for (QPainter& canvas : canvases_) {
        if (canvas.isActive())
            canvas.end();
    }
    surfaces_ = {&ownSurface_, &ownSurface_};
    surfaceCount_ = 1;
    back_ = 0;
    shown_ = 0;
    presenter_.reset();
    ownSurface_ = QImage();
}

bool TDXDraw::CanDraw() const
{
    return initialized_ && canvases_[static_cast<std::size_t>(back_)].isActive()
           && (presenter_ == nullptr || presenter_->WaitUntilRead(back_));
}

BackSurface TDXDraw::Back()
{
    const auto back = static_cast<std::size_t>(back_);
    const std::uint64_t drawn = drawnInFrame_[back];
    return {canvases_[back], drawn == 0 ? 0 : static_cast<int>(frame_ + 1 - drawn)};
}

void TDXDraw::Flip(std::span<const QRect> changed)
{
    if (!CanDraw())
        return;
    const QScreen* display = screen();
    vblank_.Wait(display != nullptr ? display->refreshRate() : 0.0);
    ++frame_;
    drawnInFrame_[static_cast<std::size_t>(back_)] = frame_;
    if (changed.empty()) {
        // A frame that changed nothing is still shown, so that the window system
        // sees every frame as it would with whole frames: the surface on screen
        // already holds it, so its top row goes out again, and the back surface
        // stays the one to draw on. The window system lets go of nothing then,
        // and has nothing to tell.
        drawnInFrame_[static_cast<std::size_t>(shown_)] = frame_;
        const QRect topRow(0, 0, width(), 1);
        Present({&topRow, 1});
        return;
    }
    shown_ = back_;
    Present(changed);
    // The next frame is drawn on the other surface, which the window system
    // finished reading a frame ago, so the ready test hardly ever waits for it.
    back_ = (back_ + 1) % surfaceCount_;
}

void TDXDraw::Present(std::span<const QRect> areas)
{
    if (presenter_ != nullptr) {
        presenter_->Present(shown_, areas);
        return;
    }
    QRect changed;
    for (const QRect& area : areas)
        changed |= area;
    repaint(changed);
}

void TDXDraw::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (presenter_ != nullptr)
        presenter_->Follow();
}

QPaintEngine* TDXDraw::paintEngine() const
{
    // Painting on screen, the X server's shared images leave the toolkit nothing to paint.
    return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
}

void TDXDraw::paintEvent(QPaintEvent* event)
{
    if (presenter_ != nullptr) {
        // Under a compositor's sub-surface the window shows the button face: so
        // does the control before its first frame, and a bump uncovers it at once.
        if (!testAttribute(Qt::WA_PaintOnScreen))
            QPainter(this).fillRect(event->rect(), palette().button());
        const QRect whole = rect();
        if (frame_ > 0 || testAttribute(Qt::WA_PaintOnScreen))
            presenter_->Present(shown_, {&whole, 1});
        return;
    }
    QPainter painter(this);
    if (!initialized_) {
        // Until the first frame the control shows the button face, like the window around it.
        painter.fillRect(event->rect(), palette().button());
        return;
    }
    // One surface pixel per logical pixel; on dense screens they are scaled up without smoothing.
    painter.drawImage(event->rect(), Surface(), event->rect());
}
