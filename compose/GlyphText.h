#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QRawFont>
#include <QString>

#include <array>
#include <cstdint>

// A label followed by a number, drawn from glyphs shaped once in advance, so
// that drawing it in every frame needs no memory.
class GlyphText {
public:
    GlyphText(const QFont& font, const QString& label);

    // The top-left corner of the first character cell goes to `topLeft`; only the glyphs are drawn.
    void Draw(QPainter& painter, QPoint topLeft, std::int32_t number, const QPen& pen);

    // Where the text with this number lies, with a margin for glyphs that reach past their cells.
    QRect Area(QPoint topLeft, std::int32_t number);

private:
    // Places the glyphs of the label and the number; returns where the pen ends.
    qreal Layout(std::int32_t number);
    void WarmGlyphCache();

    static constexpr int DigitCount = 10;
    static constexpr int MaxGlyphs = 48;

    QRawFont font_;
    QGlyphRun run_;
    qreal ascent_ = 0;
    qreal descent_ = 0;
    int labelGlyphs_ = 0;
    qreal labelWidth_ = 0;
    std::array<quint32, DigitCount> digitGlyphs_{};
    std::array<qreal, DigitCount> digitAdvances_{};
    quint32 minusGlyph_ = 0;
    qreal minusAdvance_ = 0;
    std::array<quint32, MaxGlyphs> glyphs_{};
    std::array<QPointF, MaxGlyphs> positions_{};
    int glyphCount_ = 0;
};
