#pragma once

#include <QImage>
#include <QRgb>
#include <QSize>
#include <QString>

#include <span>
#include <vector>

// One picture of a list: where its drawing is stored, its size in logical pixels,
// its colour key, and whether it is drawn on the pixel grid (hard edges, no
// shades between the picture and the key).
struct PictureEntry {
    QString Resource;
    QSize Size;
    QRgb Key;
    bool HardEdges = false;
};

// A list of colour-keyed pictures, rasterised from their drawings at the screen's
// pixel ratio. Their drawing sources, in which the key colour has become
// transparent, are built whenever the drawing surface is set up or made anew for
// another ratio, and dropped when it goes.
class TDXImageList {
public:
    // A drawing that is missing throws with a message for the player; one that cannot be
    // read throws so when the pictures are built.
    explicit TDXImageList(std::span<const PictureEntry> catalogue);
    ~TDXImageList();
    TDXImageList(const TDXImageList&) = delete;
    TDXImageList& operator=(const TDXImageList&) = delete;

    int Count() const { return static_cast<int>(entries_.size()); }
    // The picture as last rasterised, without its key applied; empty until built.
    const QImage& Picture(int index) const { return pictures_.at(static_cast<std::size_t>(index)); }

    // Builds the drawing sources for surfaces of `ratio` device pixels per logical
    // pixel, rasterising the pictures if the ratio is new; nothing if they are built for
    // it already. Any thread may build a list that no other uses meanwhile.
    void Build(qreal ratio);
    void Release();
    // The drawing sources by index; empty until built. A picture without a key
    // pixel stays opaque and is copied as it is.
    std::span<const QImage> Sources() const { return sources_; }

private:
    std::vector<PictureEntry> entries_;
    std::vector<QImage> pictures_;
    qreal ratio_ = 0;  // of the pictures; none yet
    std::vector<QImage> sources_;
};

// The picture with every pixel equal to `key` made transparent and all others opaque.
QImage ColourKeyed(const QImage& picture, QRgb key);
