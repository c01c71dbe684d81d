#include "display/DXDraw.h"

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
    shared_ = X11SharedImage::Create(*this, surfaceSize_);
    if (shared_ != nullptr) {
        surfaceCount_ = X11SharedImage::ImageCount;
        for (int i = 0; i < surfaceCount_; ++i)
            surfaces_[static_cast<std::size_t>(i)] = &shared_->Image(i);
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
    shared_.reset();
    ownSurface_ = QImage();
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
    drawnInFrame_[static_cast<std::size_t>(back_)] = ++frame_;
    shown_ = back_;
    // A frame that changed nothing is still shown: its top row goes out again, so
    // that the window system sees every frame, as it would with whole frames.
    const QRect topRow(0, 0, width(), 1);
    Present(changed.empty() ? std::span<const QRect>(&topRow, 1) : changed);
    back_ = (back_ + 1) % surfaceCount_;
    // The next frame is drawn on the other surface, which the server finished
    // reading a frame ago; waiting here costs nothing.
    if (shared_ != nullptr)
        shared_->WaitUntilRead(back_);
}

void TDXDraw::Present(std::span<const QRect> areas)
{
    if (shared_ != nullptr) {
        shared_->Present(shown_, areas);
        return;
    }
    QRect changed;
    for (const QRect& area : areas)
        changed |= area;
    repaint(changed);
}

QPaintEngine* TDXDraw::paintEngine() const
{
    return shared_ != nullptr ? nullptr : QWidget::paintEngine();
}

void TDXDraw::paintEvent(QPaintEvent* event)
{
    if (shared_ != nullptr) {
        const QRect whole = rect();
        shared_->Present(shown_, {&whole, 1});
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
