#pragma once

#include "display/SurfacePresenter.h"

#include <QSize>

#include <memory>

class QWidget;

// On Wayland, frames go to the compositor in shared-memory buffers of our own,
// on a sub-surface laid over the widget, with only the changed areas marked as
// damage: the toolkit's window buffer, which it copies whole whenever the
// compositor still holds the last one, is left out. `size` is in device pixels;
// the buffers have as many and show unscaled, at every pixel ratio. The widget
// must belong to a shown window. Null where that cannot be (not Wayland, a
// compositor without sub-surfaces, a window whose buffers Qt scales by a
// fraction), or in a build without Wayland.
std::unique_ptr<SurfacePresenter> CreateWaylandSurface(QWidget& widget, QSize size);
