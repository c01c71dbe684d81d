#include "assets/Fonts.h"

#include "assets/SystemFonts.h"

#include <QFontDatabase>
#include <QStringList>

#include <future>

namespace {

std::future<void>& SystemFontsRead()
{
    static std::future<void> read;
    return read;
}

}  // namespace

void StartReadingSystemFonts()
{
    if (!SystemFontsRead().valid())
        SystemFontsRead() = std::async(std::launch::async, ReadSystemFontConfiguration);
}

QString GameFontFamily()
{
    static const QString family = [] {
        if (SystemFontsRead().valid())
            SystemFontsRead().get();
        const int regular = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Regular.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Bold.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(regular);
        return families.isEmpty() ? QStringLiteral("Sans Serif") : families.first();
    }();
    return family;
}

QFont DialogFont()
{
    QFont font(GameFontFamily());
    font.setPointSize(8);
    return font;
}
