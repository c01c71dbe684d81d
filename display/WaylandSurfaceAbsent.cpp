// Built instead of WaylandSurface.cpp where the Wayland client library or Qt's
// platform headers are missing, or the presenter is switched off: the toolkit
// shows the frames there.
#include "display/WaylandSurface.h"

std::unique_ptr<SurfacePresenter> CreateWaylandSurface(QWidget& /*widget*/, QSize /*size*/)
{
    return nullptr;
}
