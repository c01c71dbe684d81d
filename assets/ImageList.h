#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>

#include <span>
#include <vector>

// One picture of a list: where its drawing is stored, its size and its colour key.
struct PictureEntry {
    QString Resource;
    QSize Size;
    QRgb Key;
};

// A list of colour-keyed pictures. Each is rasterised once, when the list is
// made; its drawing source, in which the key colour has become transparent, is
// built whenever the drawing surface is set up and dropped when it goes.
class TDXImageList {
public:
    explicit TDXImageList(std::span<const PictureEntry> catalogue);

    int Count() const { return static_cast<int>(pictures_.size()); }
    const QImage& Picture(int index) const { return pictures_.at(static_cast<std::size_t>(index)); }

    void Build();
    void Release();
    // The drawing sources by index; empty until built. A picture without a key
    // pixel stays opaque and is copied as it is.
    std::span<const QImage> Sources() const { return sources_; }

private:
    std::vector<QRgb> keys_;
    std::vector<QImage> pictures_;
    std::vector<QImage> sources_;
};

// Rasterises an SVG to exactly `size`, on a background of `background`.
QImage RasterisePicture(const QString& resource, QSize size, QRgb background);

// The picture with every pixel equal to `key` made transparent and all others opaque.
QImage ColourKeyed(const QImage& picture, QRgb key);
