#pragma once

#include "compose/BackSurface.h"
#include "compose/DeviceScale.h"
#include "display/SurfacePresenter.h"
#include "game/PictureSize.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QScreen;
class QWindow;
class VBlankWait;

// The drawing control: a back surface of the picture's size that every frame is
// composed on, shown in the window at the control's current position. The surface
// has the screen's own resolution: on a dense screen it holds the picture's logical
// pixels drawn with PixelRatio() device pixels a side, and it is made anew when the
// window moves to a screen of another ratio.
class TDXDraw : public QWidget {
    Q_OBJECT

public:
    // Presentation waits on `vblank`, which must outlive the control's frames.
    // `liftRoom`: how many pixels SetTop may lift the picture by, to be made room for.
    TDXDraw(QWidget* parent, VBlankWait& vblank, QSize surfaceSize = {PictureWidth, PictureHeight}, int liftRoom = 0);
    ~TDXDraw() override;

    void SetOnInitialize(std::function<void()> handler) { onInitialize_ = std::move(handler); }
    void SetOnFinalize(std::function<void()> handler) { onFinalize_ = std::move(handler); }
    // Raised once the surfaces were made anew for another pixel ratio: what is drawn
    // on them must be prepared again for PixelRatio().
    void SetOnRestore(std::function<void()> handler) { onRestore_ = std::move(handler); }

    // Set-up runs once, when the window is first shown; a failure throws with a
    // message for the player and is never retried.
    void Initialize();
    bool Initialized() const { return initialized_; }
    void Finalize();

    // Brings in the surfaces' memory, which shared memory gets only as it is first written:
    // called while nothing waits, the first frames draw without that wait.
    void WarmSurfaces();
    // Also false while the window system still reads the back surface after a short wait.
    bool CanDraw() const;
    // Device pixels per logical pixel of the surfaces.
    qreal PixelRatio() const { return scale_.Ratio(); }
    // The frame last shown (before the first, the cleared back surface), in device pixels.
    const QImage& Surface() const { return *surfaces_[static_cast<std::size_t>(shown_)]; }
    // The surface to draw the next frame on, with its age. Its painter stays open
    // from set-up to release, so a frame needs no new one.
    BackSurface Back();
    // Waits for the vertical blank, then shows the logical areas of the back
    // surface that the frame changed (the rest shows the same pixels already).
    void Flip(std::span<const QRect> changed);
    // Where the window system tells when to draw (Wayland's frame callbacks come as
    // the window's update requests), the window to follow; presentation then waits
    // for nothing. Null elsewhere. Known once set up.
    QWindow* RefreshSignal() const;

    int Top() const { return y() + lift_; }
    // Shows the picture `-top` pixels higher, clipped at the control's top, with the button
    // face below it: where the surface can, within its own window from the next frame on, in
    // that frame's one update; elsewhere by moving the control.
    void SetTop(int top);
    // Shows the picture where SetTop put it now, for when no frame is coming to show it.
    void ShowTop();

    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void MakeSurfaces();
    void DropSurfaces();
    void FollowScreen(QScreen* screen);
    void MatchPixelRatio();
    void Present(std::span<const QRect> areas);

    QSize surfaceSize_;
    int liftRoom_;
    // Where the surface shows the picture higher itself: by how much (0 or less), and
    // whether a frame has shown that yet.
    int lift_ = 0;
    bool liftUnshown_ = false;
    DeviceScale scale_;
    // Shared with the X server or the Wayland compositor where it can be; otherwise
    // the widget paints its own copy.
    std::unique_ptr<SurfacePresenter> presenter_;
    QImage ownSurface_;
    std::array<QImage*, 2> surfaces_{&ownSurface_, &ownSurface_};
    std::array<QPainter, 2> canvases_;
    int surfaceCount_ = 1;
    int back_ = 0;
    int shown_ = 0;
    // Per surface, the number of the frame last drawn on it; 0 for none.
    std::array<std::uint64_t, 2> drawnInFrame_{};
    std::uint64_t frame_ = 0;
    // The areas of a frame in device pixels; kept, so that a frame needs no memory.
    std::vector<QRect> deviceAreas_;
    QMetaObject::Connection screenRatio_;
    QMetaObject::Connection screenRefresh_;
    qreal refreshRate_ = 0;  // of the window's screen; 0 until known, which the wait takes as the usual
    VBlankWait& vblank_;
    std::function<void()> onInitialize_;
    std::function<void()> onFinalize_;
    std::function<void()> onRestore_;
    bool setUpTried_ = false;
    bool initialized_ = false;
    bool followsRefreshSignal_ = false;
};
