#include "assets/DXImageList.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string Unreadable(const PictureEntry& entry)
{
    return "Obrázek " + entry.Resource.toStdString() + " nelze načíst.";
}

QImage Rendered(QSvgRenderer& renderer, QSize size, QRgb background)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(background);
    QPainter painter(&picture);
    renderer.render(&painter, QRectF(QPointF(0, 0), size));
    return picture;
}

// The key belongs to the surround, which reaches the picture's border. Rasterised
// finer, a narrow gap between two shapes can leave a pixel of the background
// enclosed by the picture; keyed, it would be a hole. Such pixels are moved one
// step off the key, which looks the same.
void CloseHoles(QImage& picture, QRgb key)
{
    const QRgb opaqueKey = key | 0xFF000000U;
    const int width = picture.width();
    auto at = [width](int x, int y) {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    };
    std::vector<bool> surround(at(0, picture.height()));
    std::vector<QPoint> next;
    auto reach = [&](int x, int y) {
        if (picture.rect().contains(x, y) && !surround[at(x, y)] && picture.pixel(x, y) == opaqueKey) {
            surround[at(x, y)] = true;
            next.emplace_back(x, y);
        }
    };
    for (int x = 0; x < width; ++x) {
        reach(x, 0);
        reach(x, picture.height() - 1);
    }
    for (int y = 0; y < picture.height(); ++y) {
        reach(0, y);
        reach(width - 1, y);
    }
    while (!next.empty()) {
        const QPoint at = next.back();
        next.pop_back();
        reach(at.x() - 1, at.y());
        reach(at.x() + 1, at.y());
        reach(at.x(), at.y() - 1);
        reach(at.x(), at.y() + 1);
    }
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (row[x] == opaqueKey && !surround[at(x, y)])
                row[x] = opaqueKey ^ 1U;
        }
    }
}

// Rasterises a picture at `ratio` device pixels per logical pixel, on a background
// of its key colour. The size is rounded to whole pixels and the drawing stretched
// to fill it, so no row or column is left part-covered.
QImage Rasterised(QSvgRenderer& drawing, const PictureEntry& entry, qreal ratio)
{
    const QSize size = (QSizeF(entry.Size) * ratio).toSize();
    const qreal whole = std::ceil(ratio);
    QImage picture;
    if (!entry.HardEdges || whole == ratio) {
        picture = Rendered(drawing, size, entry.Key);
    } else {
        // The renderer always smooths, and at a fractional ratio the grid's edges fall
        // between pixels, where smoothing would mix picture and key into shades that
        // are neither. Drawn at the next whole ratio, where the edges stay on pixel
        // boundaries, and then reduced by picking pixels, every pixel stays one or the other.
        picture = Rendered(drawing, (QSizeF(entry.Size) * whole).toSize(), entry.Key)
                      .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
    CloseHoles(picture, entry.Key);
    return picture;
}

}  // namespace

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
    : entries_(catalogue.begin(), catalogue.end()), pictures_(entries_.size())
{
    // Read when rasterised, on the thread that does it.
    for (const PictureEntry& entry : entries_) {
        if (!QFile::exists(entry.Resource))
            throw std::runtime_error(Unreadable(entry));
    }
}

TDXImageList::~TDXImageList() = default;

void TDXImageList::Build(qreal ratio)
{
    if (ratio == ratio_ && !sources_.empty())
        return;
    if (ratio != ratio_) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            QSvgRenderer drawing(entries_[i].Resource);
            if (!drawing.isValid())
                throw std::runtime_error(Unreadable(entries_[i]));
            pictures_[i] = Rasterised(drawing, entries_[i], ratio);
        }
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
