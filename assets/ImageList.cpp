#include "assets/ImageList.h"

#include <QPainter>
#include <QSvgRenderer>

#include <stdexcept>

QImage RasterisePicture(const QString& resource, QSize size, QRgb background)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid())
        throw std::runtime_error("Obrázek " + resource.toStdString() + " nelze načíst.");
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(background);
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return picture;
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

TDXImageList::TDXImageList(std::span<const PictureEntry> catalogue)
{
    for (const PictureEntry& entry : catalogue) {
        keys_.push_back(entry.Key);
        pictures_.push_back(RasterisePicture(entry.Resource, entry.Size, entry.Key));
    }
}

void TDXImageList::Build()
{
    sources_.clear();
    for (std::size_t i = 0; i < pictures_.size(); ++i)
        sources_.push_back(ColourKeyed(pictures_[i], keys_[i]));
}

void TDXImageList::Release()
{
    sources_.clear();
}
