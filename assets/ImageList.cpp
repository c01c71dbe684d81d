#include "assets/ImageList.h"

#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <stdexcept>

namespace {

QImage Rendered(QSvgRenderer& renderer, QSize size, QRgb background)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(background);
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return picture;
}

}  // namespace

QImage RasterisePicture(const PictureEntry& entry, qreal ratio)
{
    QSvgRenderer renderer(entry.Resource);
    if (!renderer.isValid())
        throw std::runtime_error("Obrázek " + entry.Resource.toStdString() + " nelze načíst.");
    const QSize size = (QSizeF(entry.Size) * ratio).toSize();
    const qreal whole = std::ceil(ratio);
    if (!entry.HardEdges || whole == ratio)
        return Rendered(renderer, size, entry.Key);
    // The renderer always smooths, and at a fractional ratio the grid's edges fall
    // between pixels, where smoothing would mix picture and key into shades that
    // are neither. Drawn at the next whole ratio, where the edges stay on pixel
    // boundaries, and then reduced by picking pixels, every pixel stays one or the other.
    return Rendered(renderer, (QSizeF(entry.Size) * whole).toSize(), entry.Key)
        .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

QImage ColourKeyed(const QImage& picture, QRgb key)
{
    const QRgb opaqueKey = key | 0xFF000000U;
    QImage keyed = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    bool anyKeyed = false;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if (row[x] == opaqueKey) {
                row[x] = 0;
                anyKeyed = true;
            }
        }
    }
    // Without a key pixel the picture is an opaque copy, which Qt blits fastest.
    return anyKeyed ? keyed : picture.convertToFormat(QImage::Format_RGB32);
}

TDXImageList::TDXImageList(std::span<const PictureEntry> catalogue) : entries_(catalogue.begin(), catalogue.end())
{
    for (const PictureEntry& entry : entries_)
        pictures_.push_back(RasterisePicture(entry, ratio_));
}

void TDXImageList::Build(qreal ratio)
{
    if (ratio != ratio_) {
        for (std::size_t i = 0; i < entries_.size(); ++i)
            pictures_[i] = RasterisePicture(entries_[i], ratio);
        ratio_ = ratio;
    }
    sources_.clear();
    for (std::size_t i = 0; i < pictures_.size(); ++i)
        sources_.push_back(ColourKeyed(pictures_[i], entries_[i].Key));
}

void TDXImageList::Release()
{
    sources_.clear();
}
