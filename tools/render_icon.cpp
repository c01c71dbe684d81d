// Renders the program's SVG icon into a square PNG of the size given, for the desktop's
// icon theme and for the Windows icon.

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <charconv>
#include <iostream>
#include <string_view>

namespace {

// Checks the arguments, loads the SVG, paints it onto a transparent square image and saves that as
// PNG. Bad arguments exit with 2, a failed read or write with 1.
constexpr int SmallestSize = 1;
constexpr int LargestSize = 4096;

bool ParseSize(std::string_view text, int& size)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
    // The end check refuses trailing text: "64px" parses as 64 without error but stops at the "p".
    return error == std::errc{} && end == text.data() + text.size() && size >= SmallestSize && size <= LargestSize;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: render_icon INPUT.svg SIZE OUTPUT.png\n";
        return 2;
    }
    int size = 0;
    if (!ParseSize(argv[2], size)) {
        std::cerr << "render_icon: the size must be a whole number from " << SmallestSize << " to " << LargestSize
                  << ", not '" << argv[2] << "'\n";
        return 2;
    }
    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::cerr << "render_icon: cannot read the SVG picture " << argv[1] << '\n';
        return 1;
    }

    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before the picture is blended over
    // it.
    icon.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image it draws on is converted and saved.
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, size, size));
    }
    if (!icon.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::cerr << "render_icon: cannot write " << argv[3] << '\n';
        return 1;
    }
    return 0;
}
