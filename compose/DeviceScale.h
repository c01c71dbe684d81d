#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// How the game's logical pixels map onto a screen's device pixels. The world stays
// 640×480 logical pixels; a dense screen draws each of them with `Ratio()` device
// pixels a side. Positions and sizes go to the nearest device pixel, so at a whole
// ratio every logical pixel is exactly Ratio()×Ratio() device pixels.
class DeviceScale {
public:
    explicit DeviceScale(qreal ratio = 1.0);

    qreal Ratio() const { return ratio_; }
    bool operator==(const DeviceScale& other) const { return ratio_ == other.ratio_; }

    int Length(int logical) const;
    QPoint Point(QPoint logical) const { return {Length(logical.x()), Length(logical.y())}; }
    QSize Size(QSize logical) const { return {Length(logical.width()), Length(logical.height())}; }

    // The device pixels a logical area covers, whole pixels outwards.
    QRect Area(QRect logical) const;
    // The logical area whose device pixels include all of these.
    QRect Covering(QRect device) const;
    // The logical size of a picture of this device size, whole pixels upwards. Placed
    // at Point(at), the picture stays within Area(QRect(at, LogicalSize(size))): its
    // position is at most half a pixel past at × ratio, and the size rounded up
    // leaves at least that much to spare at the far edge.
    QSize LogicalSize(QSize device) const;

private:
    qreal ratio_;
};
