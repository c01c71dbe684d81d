#pragma once

#include "display/BackSurface.h"
#include "display/SurfacePresenter.h"
#include "display/VBlank.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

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

    // Also false while the window system still reads the back surface after a short wait.
    bool CanDraw() const;
    // The frame last shown (before the first, the cleared back surface).
    const QImage& Surface() const { return *surfaces_[static_cast<std::size_t>(shown_)]; }
    // The surface to draw the next frame on, with its age. Its painter stays open
    // from set-up to release, so a frame needs no new one.
    BackSurface Back();
    // Waits for the vertical blank, then shows the areas of the back surface
    // that the frame changed (the rest shows the same pixels already).
    void Flip(std::span<const QRect> changed);

    int Top() const { return y(); }
    void SetTop(int top) { move(x(), top); }

    QPaintEngine* paintEngine() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void Present(std::span<const QRect> areas);

    QSize surfaceSize_;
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
    VBlankWait vblank_;
    std::function<void()> onInitialize_;
    std::function<void()> onFinalize_;
    bool setUpTried_ = false;
    bool initialized_ = false;
};
