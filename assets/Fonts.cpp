/*
 * Registers the two embedded faces with Qt once and serves the resulting family name, from which
 * DialogFont builds its font.
 */
#include "assets/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

QString GameFontFamily()
{
    static const QString family = [] {
        const int regular = QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Regular.ttf"));
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/LiberationSans-Bold.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(regular);
        // A face that failed to register yields no families, so the generic name stands in.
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
