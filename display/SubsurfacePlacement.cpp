#include "display/SubsurfacePlacement.h"

namespace {

// Whole units of `unit` device pixels, down or up; device pixels may lie left of or above the origin.
int UnitsDown(int device, int unit)
{
    return device >= 0 ? device / unit : -((-device + unit - 1) / unit);
}

int UnitsUp(int device, int unit)
{
    return -UnitsDown(-device, unit);
}

}  // namespace

SubsurfacePlacement PlaceSubsurface(QRect visible, QPoint origin, QMargins frame, const DeviceScale& scale,
                                    int bufferScale, QSize picture)
{
    // In the device pixels of the window's content, which Qt's buffer holds after the decoration.
    const QPoint originDevice = scale.Point(origin);
    const QRect area = (scale.Area(visible) & QRect(QPoint(), picture)).translated(originDevice);
    if (area.isEmpty())
        return {};
    const int left = UnitsUp(area.left(), bufferScale);
    const int top = UnitsUp(area.top(), bufferScale);
    const int right = UnitsDown(area.right() + 1, bufferScale);
    const int bottom = UnitsDown(area.bottom() + 1, bufferScale);
    if (right <= left || bottom <= top)
        return {};
    const QRect shown(left * bufferScale, top * bufferScale, (right - left) * bufferScale,
                      (bottom - top) * bufferScale);
    return {shown.translated(-originDevice), QPoint(frame.left() + left, frame.top() + top)};
}
