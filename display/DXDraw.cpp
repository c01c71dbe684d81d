#include "DXDraw.h"

#include <QPaintEvent>
#include <QScreen>

#include <stdexcept>

#ifdef CYKLOBUCH_X11_SHARED_IMAGE
#include "X11SharedImage.h"
#else
// Without X11 the toolkit shows the surface.
class X11SharedImage {
public:
    static std::unique_ptr<X11SharedImage> Create(QWidget&, QSize) { return nullptr; }
    QImage& Image();
    void Present() {}
};
#endif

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
    if (shared_ == nullptr)
        ownSurface_ = QImage(surfaceSize_, QImage::Format_RGB32);
    surface_ = shared_ != nullptr ? &shared_->Image() : &ownSurface_;
    if (surface_->isNull() || surfaceSize_.isEmpty())
        throw std::runtime_error("Nelze vytvořit kreslicí plochu hry: nedostatek paměti.");
    surface_->fill(0U);
    if (!canvas_.begin(surface_))
        throw std::runtime_error("Nelze kreslit na kreslicí plochu hry.");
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
    canvas_.end();
    surface_ = &ownSurface_;
    shared_.reset();
    ownSurface_ = QImage();
}

void TDXDraw::Fill(std::uint32_t pixel)
{
    if (!CanDraw())
        return;
    canvas_.setCompositionMode(QPainter::CompositionMode_Source);
    canvas_.fillRect(surface_->rect(), QColor::fromRgb(pixel));
    canvas_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

void TDXDraw::Flip()
{
    if (!CanDraw())
        return;
    const QScreen* display = screen();
    vblank_.Wait(display != nullptr ? display->refreshRate() : 0.0);
    Present();
}

void TDXDraw::Present()
{
    if (shared_ != nullptr)
        shared_->Present();
    else
        repaint();
}

QPaintEngine* TDXDraw::paintEngine() const
{
    return shared_ != nullptr ? nullptr : QWidget::paintEngine();
}

void TDXDraw::paintEvent(QPaintEvent* event)
{
    if (shared_ != nullptr) {
        shared_->Present();
        return;
    }
    QPainter painter(this);
    if (!initialized_) {
        // Until the first frame the control shows the button face, like the window around it.
        painter.fillRect(event->rect(), palette().button());
        return;
    }
    // One surface pixel per logical pixel; on dense screens they are scaled up without smoothing.
    painter.drawImage(rect(), *surface_);
}
