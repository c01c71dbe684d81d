#pragma once

#include "VBlank.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class X11SharedImage;

// The drawing control: a 640×480 back surface that every frame is composed on,
// shown in the window at the control's current position.
class TDXDraw : public QWidget {
    Q_OBJECT

public:
    static constexpr int SurfaceWidth = 640;
    static constexpr int SurfaceHeight = 480;

    explicit TDXDraw(QWidget* parent, QSize surfaceSize = {SurfaceWidth, SurfaceHeight});
    ~TDXDraw() override;

    void SetOnInitialize(std::function<void()> handler) { onInitialize_ = std::move(handler); }
    void SetOnFinalize(std::function<void()> handler) { onFinalize_ = std::move(handler); }

    // Set-up runs once, when the window is first shown; a failure throws with a
    // message for the player and is never retried.
    void Initialize();
    bool Initialized() const { return initialized_; }
    void Finalize();

    bool CanDraw() const { return initialized_ && canvas_.isActive(); }
    void Fill(std::uint32_t pixel);
    const QImage& Surface() const { return *surface_; }
    // Draws on the back surface. It stays open from set-up to release, so a
    // frame needs no new painter.
    QPainter& Canvas() { return canvas_; }
    // Waits for the vertical blank, then shows the back surface.
    void Flip();

    int Top() const { return y(); }
    void SetTop(int top) { move(x(), top); }

    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Present();

    QSize surfaceSize_;
    // Shared with the X server where it can be; otherwise the widget paints its own copy.
    std::unique_ptr<X11SharedImage> shared_;
    QImage ownSurface_;
    QImage* surface_ = &ownSurface_;
    QPainter canvas_;
    VBlankWait vblank_;
    std::function<void()> onInitialize_;
    std::function<void()> onFinalize_;
    bool setUpTried_ = false;
    bool initialized_ = false;
};
