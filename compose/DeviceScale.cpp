/*
 * Converts between logical and device pixels by one ratio. Single lengths and points round to the
 * nearest pixel, while rectangles round outwards at both edges, so that a converted area never
 * loses a pixel it partly covers.
 */
#include "compose/DeviceScale.h"

#include <cmath>

DeviceScale::DeviceScale(qreal ratio) : ratio_(ratio) {}

int DeviceScale::Length(int logical) const
{
    // Halves go up, so that a picture moving by one logical pixel moves alike on either side of 0.
    return static_cast<int>(std::floor(logical * ratio_ + 0.5));
}

QRect DeviceScale::Area(QRect logical) const
{
    if (logical.isEmpty())
        return {};
    const auto left = static_cast<int>(std::floor(logical.x() * ratio_));
    const auto top = static_cast<int>(std::floor(logical.y() * ratio_));
    // The far edge is scaled itself, not the width: at 1.5, x 1 and width 1 span 1.5 to 3, giving
    // left 1 and width 2.
    const auto right = static_cast<int>(std::ceil((logical.x() + logical.width()) * ratio_));
    const auto bottom = static_cast<int>(std::ceil((logical.y() + logical.height()) * ratio_));
    return {left, top, right - left, bottom - top};
}

QRect DeviceScale::Covering(QRect device) const
{
    if (device.isEmpty())
        return {};
    const auto left = static_cast<int>(std::floor(device.x() / ratio_));
    const auto top = static_cast<int>(std::floor(device.y() / ratio_));
    const auto right = static_cast<int>(std::ceil((device.x() + device.width()) / ratio_));
    const auto bottom = static_cast<int>(std::ceil((device.y() + device.height()) / ratio_));
    return {left, top, right - left, bottom - top};
}

QSize DeviceScale::LogicalSize(QSize device) const
{
    return {static_cast<int>(std::ceil(device.width() / ratio_)), static_cast<int>(std::ceil(device.height() / ratio_))};
}
