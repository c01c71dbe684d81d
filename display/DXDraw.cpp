#include "display/DXDraw.h"

#include "display/WaylandSurface.h"
#include "display/X11SharedImage.h"
#include "frames/VBlankWait.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QScreen>
#include <QWindow>

#include <stdexcept>

TDXDraw::TDXDraw(QWidget* parent, VBlankWait& vblank, QSize surfaceSize, int liftRoom)
    : QWidget(parent), surfaceSize_(surfaceSize), liftRoom_(liftRoom), vblank_(vblank)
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
    MakeSurfaces();
    initialized_ = true;
    if (QWindow* window = this->window()->windowHandle()) {
        connect(window, &QWindow::screenChanged, this, &TDXDraw::FollowScreen);
        FollowScreen(window->screen());
    }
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
    disconnect(screenRatio_);
    disconnect(screenRefresh_);
    DropSurfaces();
}

void TDXDraw::MakeSurfaces()
{
    // The surfaces have the screen's device pixels, at a fractional ratio too (960×720
    // at 1.5). Drawn at the next whole ratio and scaled down, the picture would be
    // smoothed once more, the unsmoothed texts with it, and every changed area would
    // cost a second pass; at the device size each picture is rasterised for it, placed
    // at the nearest device pixel, and shown unscaled, filling the window exactly.
    scale_ = DeviceScale(devicePixelRatioF());
    const QSize size = scale_.Size(surfaceSize_);
    presenter_ = X11SharedImage::Create(*this, size, scale_.Length(liftRoom_));
    if (presenter_ == nullptr)
        presenter_ = CreateWaylandSurface(*this, size);
    if (presenter_ != nullptr) {
        surfaceCount_ = SurfacePresenter::ImageCount;
        for (int i = 0; i < surfaceCount_; ++i)
            surfaces_[static_cast<std::size_t>(i)] = &presenter_->Image(i);
    } else {
        ownSurface_ = QImage(size, QImage::Format_RGB32);
    }
    // Where the toolkit presents on Wayland, its update requests follow the compositor's
    // frame callbacks. Our own sub-surface's callbacks never reach the event loop: ticks pace it.
    followsRefreshSignal_ = presenter_ == nullptr && QGuiApplication::platformName().startsWith(QStringLiteral("wayland"));
    for (int i = 0; i < surfaceCount_; ++i) {
        QImage& surface = *surfaces_[static_cast<std::size_t>(i)];
        if (surface.isNull() || size.isEmpty())
            throw std::runtime_error("Nelze vytvořit kreslicí plochu hry: nedostatek paměti.");
        // Fresh shared memory is black already; touching it all now would only hold up the first picture.
        if (presenter_ == nullptr)
            surface.fill(0U);
        if (!canvases_[static_cast<std::size_t>(i)].begin(&surface))
            throw std::runtime_error("Nelze kreslit na kreslicí plochu hry.");
    }
    // New surfaces show a lift from the start, or the control moves for it.
    if (lift_ != 0) {
        const int top = lift_;
        lift_ = 0;
        SetTop(top);
    }
}

void TDXDraw::WarmSurfaces()
{
    // Black it was, and black it stays, until the first frame.
    for (int i = 0; i < surfaceCount_ && frame_ == 0; ++i)
        surfaces_[static_cast<std::size_t>(i)]->fill(0U);
}

void TDXDraw::SetTop(int top)
{
    // Moving the picture's own window, the window system would show the move as an update
    // of its own, besides the frame's.
    if (presenter_ != nullptr && y() == 0 && top <= 0
        && presenter_->Lift(scale_.Length(-top), palette().color(QPalette::Button).rgb())) {
        liftUnshown_ |= top != lift_;
        lift_ = top;
        return;
    }
    move(x(), top);
}

void TDXDraw::ShowTop()
{
    if (!liftUnshown_ || frame_ == 0)
        return;
    liftUnshown_ = false;
    const QRect whole = rect();
    Present({&whole, 1});
}

void TDXDraw::DropSurfaces()
{
    for (QPainter& canvas : canvases_) {
        if (canvas.isActive())
            canvas.end();
    }
    surfaces_ = {&ownSurface_, &ownSurface_};
    surfaceCount_ = 1;
    back_ = 0;
    shown_ = 0;
    drawnInFrame_ = {};
    presenter_.reset();
    ownSurface_ = QImage();
}

void TDXDraw::FollowScreen(QScreen* screen)
{
    disconnect(screenRatio_);
    disconnect(screenRefresh_);
    // A screen's ratio changes with its resolution, which Qt reports as a change of its dots per inch.
    if (screen != nullptr) {
        screenRatio_ = connect(screen, &QScreen::physicalDotsPerInchChanged, this, &TDXDraw::MatchPixelRatio);
        // Kept at hand: every frame waits for the next refresh.
        refreshRate_ = screen->refreshRate();
        screenRefresh_ = connect(screen, &QScreen::refreshRateChanged, this, [this](qreal rate) { refreshRate_ = rate; });
    }
    MatchPixelRatio();
}

void TDXDraw::MatchPixelRatio()
{
    if (!initialized_ || DeviceScale(devicePixelRatioF()) == scale_)
        return;
    DropSurfaces();
    try {
        MakeSurfaces();
    } catch (const std::runtime_error&) {
        // Like a display that cannot be restored: no frames, until the next change of screen.
        DropSurfaces();
        return;
    }
    if (onRestore_)
        onRestore_();
    update();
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
    if (!followsRefreshSignal_)
        vblank_.Wait(refreshRate_);
    ++frame_;
    drawnInFrame_[static_cast<std::size_t>(back_)] = frame_;
    const QRect whole = rect();
    if (changed.empty()) {
        // A frame that changed nothing is still shown, so that the window system
        // sees every frame as it would with whole frames: the surface on screen
        // already holds it, so its top row goes out again, and the back surface
        // stays the one to draw on. The X server lets go of nothing then, and has
        // nothing to tell. A Wayland compositor is sent nothing at all.
        drawnInFrame_[static_cast<std::size_t>(shown_)] = frame_;
        if (presenter_ != nullptr && !presenter_->SendsUnchangedFrames())
            return;
        const QRect topRow(0, 0, width(), 1);
        Present(liftUnshown_ ? std::span<const QRect>(&whole, 1) : std::span<const QRect>(&topRow, 1));
        liftUnshown_ = false;
        return;
    }
    shown_ = back_;
    // A lift that came or went since the last frame moves the whole picture.
    Present(liftUnshown_ ? std::span<const QRect>(&whole, 1) : changed);
    liftUnshown_ = false;
    // The next frame is drawn on the other surface, which the window system
    // finished reading a frame ago, so the ready test hardly ever waits for it.
    back_ = (back_ + 1) % surfaceCount_;
}

QWindow* TDXDraw::RefreshSignal() const
{
    return followsRefreshSignal_ ? window()->windowHandle() : nullptr;
}

void TDXDraw::Present(std::span<const QRect> areas)
{
    if (presenter_ != nullptr) {
        deviceAreas_.clear();
        for (const QRect& area : areas)
            deviceAreas_.push_back(scale_.Area(area) & Surface().rect());
        presenter_->Present(shown_, deviceAreas_);
        return;
    }
    QRect changed;
    for (const QRect& area : areas)
        changed |= area;
    // At a fractional ratio the area's device pixels reach into the logical pixels around it.
    // Following the window's update requests, the frame runs as the window handles
    // one, and goes out with the window's own repaint for it, right after.
    const QRect covered = scale_.Covering(scale_.Area(changed));
    if (followsRefreshSignal_)
        update(covered);
    else
        repaint(covered);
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
        const QRect whole = Surface().rect();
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
    // The surface holds the window's own device pixels, so each part goes to the same
    // device pixels unscaled, however many a logical pixel has.
    const QImage& surface = Surface();
    const qreal ratio = scale_.Ratio();
    for (const QRect& area : event->region()) {
        const QRect device = scale_.Area(area) & surface.rect();
        painter.drawImage(QRectF(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio), surface, device);
    }
}
