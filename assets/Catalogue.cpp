#include "assets/Catalogue.h"

#include "game/PictureSize.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <future>

namespace {

// Colour keys: the pixels of these colours are not drawn.
constexpr QRgb Olive = 0xFF808000;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb Green = 0xFF008000;
constexpr QRgb RoadGrey = 0xFFE7E7E7;  // the sprites are painted on the road's own grey

// The post and the dash are drawn on the pixel grid, with hard edges against their key.
enum class Edges { Soft, Hard };

PictureEntry Entry(const char* name, int width, int height, QRgb key, Edges edges = Edges::Soft)
{
    return {QStringLiteral(":/pictures/") + QString::fromLatin1(name), QSize(width, height), key, edges == Edges::Hard};
}

}  // namespace

const std::array<PictureEntry, 6>& SceneryCatalogue()
{
    static const std::array<PictureEntry, 6> catalogue{
        Entry("road.svg", PictureWidth, PictureHeight, Olive),
        Entry("post.svg", 40, 50, White, Edges::Hard),
        Entry("dash.svg", 10, 40, Black, Edges::Hard),
        Entry("sky.svg", PictureWidth, 101, Green),
        Entry("handlebars.svg", 140, 70, RoadGrey),
        Entry("dropping.svg", 41, 31, RoadGrey),
    };
    return catalogue;
}

const std::array<PictureEntry, 2>& DogCatalogue()
{
    static const std::array<PictureEntry, 2> catalogue{
        Entry("dog.svg", 100, 100, RoadGrey),
        Entry("dog_hit.svg", 100, 100, RoadGrey),
    };
    return catalogue;
}

std::array<QByteArray, 2> Recordings()
{
    auto read = [](const char* name) {
        QFile file(QStringLiteral(":/sounds/") + QString::fromLatin1(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    return {read("dropping.wav"), read("dog.wav")};
}

QString IconResource()
{
    return QStringLiteral(":/pictures/icon.svg");
}

namespace {

constexpr std::array<int, 4> IconSizes{16, 32, 48, 64};

// The icon's pictures, rendered on a thread of their own from the moment the icon is made:
// its sizes are known at once, its pixels are waited for when first asked for.
class RenderingIcon : public QIconEngine {
public:
    explicit RenderingIcon(std::shared_future<std::vector<QImage>> pictures) : pictures_(std::move(pictures)) {}

    QIconEngine* clone() const override { return new RenderingIcon(pictures_); }
    QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        QList<QSize> sizes;
        for (int size : IconSizes)
            sizes.append(QSize(size, size));
        return sizes;
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        return QPixmap::fromImage(Nearest(size).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode /*mode*/, QIcon::State /*state*/) override
    {
        painter->drawImage(rect, Nearest(rect.size()));
    }

private:
    // The smallest picture at least as large, or else the largest.
    const QImage& Nearest(const QSize& size) const
    {
        const std::vector<QImage>& pictures = pictures_.get();
        for (const QImage& picture : pictures) {
            if (picture.width() >= size.width() && picture.height() >= size.height())
                return picture;
        }
        return pictures.back();
    }

    std::shared_future<std::vector<QImage>> pictures_;
};

}  // namespace

std::vector<QImage> ProgramIconPictures()
{
    QSvgRenderer drawing(IconResource());
    std::vector<QImage> pictures;
    for (int size : IconSizes) {
        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        drawing.render(&painter);
        painter.end();
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

QIcon ProgramIcon(std::shared_future<std::vector<QImage>> pictures)
{
    return QIcon(new RenderingIcon(std::move(pictures)));
}

QIcon ProgramIcon()
{
    return ProgramIcon(std::async(std::launch::async, ProgramIconPictures).share());
}
