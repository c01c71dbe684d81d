#pragma once

#include "compose/DeviceScale.h"

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where a picture of our own lies on a Wayland window's surface, laid over a
// widget. The window's surface counts in its own units, each `bufferScale`
// device pixels a side (the output's whole scale, which Qt's Wayland plugin
// gives its buffers); Qt's own scale factor comes on top of it, in the widget's
// device pixel ratio. A sub-surface can only start on whole units, so at
// fractional factors the part shown shrinks to the whole units inside the
// widget's visible part: the toolkit's button face shows in the rest, less
// than a unit wide.
struct SubsurfacePlacement {
    // The part of the picture to show, in its device pixels: a whole number of units each way.
    QRect shown;
    // Where that part goes, in units of the window's surface.
    QPoint position;
};

// `visible`: the part of the widget that shows, in its logical pixels; `origin`:
// the widget's top-left in the window, logical; `frame`: the decoration the
// window's surface has around its content, in units; `picture`: the picture's
// size in device pixels. `shown` is empty where no whole unit shows.
SubsurfacePlacement PlaceSubsurface(QRect visible, QPoint origin, QMargins frame, const DeviceScale& scale,
                                    int bufferScale, QSize picture);
