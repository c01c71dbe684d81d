#include "assets/Catalogue.h"

#include "game/PictureSize.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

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

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256}) {
        QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        QSvgRenderer(IconResource()).render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(picture));
    }
    return icon;
}
