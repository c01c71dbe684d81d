#pragma once

#include "display/ReadMarks.h"
#include "display/SurfacePresenter.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
#include <memory>
#include <span>

class QWidget;

// Two surfaces in memory shared with the X server, shown in a widget's own
// window by the server itself, in the window's device pixels. Spares the process
// a copy of every frame and the toolkit's repaint work; with two, a frame is
// drawn into one while the server still reads the other, and nobody waits.
class X11SharedImage : public SurfacePresenter {
public:
    // Null where the display cannot take shared-memory images of the widget's
    // format (not X11, a remote display, an unusual visual). `size` is in device
    // pixels; each image has `liftRows` rows more below it, for Lift() to show.
    static std::unique_ptr<X11SharedImage> Create(QWidget& widget, QSize size, int liftRows = 0);
    ~X11SharedImage() override;

    X11SharedImage(const X11SharedImage&) = delete;
    X11SharedImage& operator=(const X11SharedImage&) = delete;

    QImage& Image(int index) override { return images_[static_cast<std::size_t>(index)]; }

    // Has the server copy these areas of one image into the window; returns at once.
    void Present(int index, std::span<const QRect> areas) override;
    // Returns once the server has read everything presented from that image.
    bool WaitUntilRead(int index) override;
    // The widget's own window moves with it.
    void Follow() override {}
    // Up to the rows made room for: each put then reads the picture that much lower in
    // the image, and the rows below it, filled with `below`, for the bottom.
    bool Lift(int rows, QRgb below) override;

private:
    struct Handles;
    explicit X11SharedImage(std::unique_ptr<Handles> handles);

    void SendReadMark();

    std::unique_ptr<Handles> handles_;
    std::array<QImage, ImageCount> images_;
    int liftRows_ = 0;  // room below each image
    int lift_ = 0;
    ReadMarks marks_;
    static_assert(ReadMarks::ImageCount == ImageCount);
};
