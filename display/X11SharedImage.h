#pragma once

#include <QImage>
#include <QSize>

#include <memory>

class QWidget;

// A back surface in memory shared with the X server, shown in a widget's own
// window by the server itself. Spares the process a copy of every frame and
// the toolkit's repaint work, which is most of what an idle game costs.
class X11SharedImage {
public:
    // Null where the display cannot take shared-memory images of the widget's
    // format (not X11, a remote display, an unusual visual, a scaled screen).
    static std::unique_ptr<X11SharedImage> Create(QWidget& widget, QSize size);
    ~X11SharedImage();

    X11SharedImage(const X11SharedImage&) = delete;
    X11SharedImage& operator=(const X11SharedImage&) = delete;

    QImage& Image() { return image_; }

    // Copies the image into the window and returns once the server has read it,
    // so the next frame can be drawn into the same memory.
    void Present();

private:
    struct Handles;
    explicit X11SharedImage(std::unique_ptr<Handles> handles, QImage image);

    std::unique_ptr<Handles> handles_;
    QImage image_;
};
