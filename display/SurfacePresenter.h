#pragma once

#include <QImage>
#include <QRect>
#include <QRgb>

#include <span>

// Shows the drawing control's frames without the toolkit's copy: the window
// system reads two images itself, taken in turn, so that a frame is drawn into
// one while the other may still be read.
class SurfacePresenter {
public:
    static constexpr int ImageCount = 2;

    virtual ~SurfacePresenter() = default;

    // The images have the control's device pixels, and start black.
    virtual QImage& Image(int index) = 0;
    // Has these areas of one image, in its device pixels, shown in the control; returns at once.
    virtual void Present(int index, std::span<const QRect> areas) = 0;
    // Returns true once the window system no longer reads the image, so that it
    // can be drawn into again; false if it still does after a short wait.
    virtual bool WaitUntilRead(int index) = 0;
    // The control moved inside its window; the picture goes along.
    virtual void Follow() = 0;
    // From the next Present on, shows the picture `rows` device rows higher in the
    // control, clipped at its top, and `below` in the rows it uncovers at the bottom,
    // in the same update; false where it cannot, and the control must move instead.
    virtual bool Lift(int /*rows*/, QRgb /*below*/) { return false; }
    // Whether a frame that changed nothing goes out all the same, as its top row, so that the
    // window system sees every frame. Where that only has the window system repaint for
    // nothing, and wake the game with the answer, it is better left out.
    virtual bool SendsUnchangedFrames() const { return true; }
};
