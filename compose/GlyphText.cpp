/*
 * Draws a fixed label followed by a changing number without shaping text for each frame. The
 * constructor shapes the label once and looks up the glyphs and advances of the digits and the
 * minus sign. Layout then writes the number's glyphs behind the label's in the shared arrays, and
 * both Draw and Area go through it, so each call overwrites the layout of the one before.
 */
#include "compose/GlyphText.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// The glyph of one character and how far it moves the pen.
std::pair<quint32, qreal> GlyphOf(const QRawFont& font, QChar character)
{
    const QList<quint32> indexes = font.glyphIndexesForString(QString(character));
    const quint32 glyph = indexes.isEmpty() ? 0 : indexes.first();
    const QList<QPointF> advances = font.advancesForGlyphIndexes(QList<quint32>{glyph});
    return {glyph, advances.isEmpty() ? 0.0 : advances.first().x()};
}

}  // namespace

GlyphText::GlyphText(const QFont& font, const QString& label)
{
    // Shape the label once with kerning, as ordinary text output would.
    QTextLayout layout(label, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // Glyph indexes mean something only within one font, so the digits are later looked up in the
    // very font the label was shaped with.
    font_ = runs.isEmpty() ? QRawFont::fromFont(font) : runs.first().rawFont();
    ascent_ = font_.ascent();
    descent_ = font_.descent();
    if (!runs.isEmpty()) {
        const QList<quint32> indexes = runs.first().glyphIndexes();
        const QList<QPointF> positions = runs.first().positions();
        // The label gets at most half of the arrays; the rest is kept for the number.
        labelGlyphs_ = static_cast<int>(std::min<qsizetype>(indexes.size(), MaxGlyphs / 2));
        for (int i = 0; i < labelGlyphs_; ++i) {
            glyphs_[static_cast<std::size_t>(i)] = indexes[i];
            positions_[static_cast<std::size_t>(i)] = QPointF(positions[i].x(), 0);
        }
    }
    labelWidth_ = layout.lineAt(0).naturalTextWidth();
    for (int digit = 0; digit < DigitCount; ++digit)
        std::tie(digitGlyphs_[static_cast<std::size_t>(digit)], digitAdvances_[static_cast<std::size_t>(digit)])
            = GlyphOf(font_, QChar(u'0' + digit));
    std::tie(minusGlyph_, minusAdvance_) = GlyphOf(font_, QChar(u'-'));
    run_.setRawFont(font_);
    WarmGlyphCache();
}

void GlyphText::WarmGlyphCache()
{
    // Qt renders a glyph into its cache the first time it is drawn; do that now
    // for every glyph a number can use, on a surface like the game's.
    QImage scratch(64, 64, QImage::Format_RGB32);
    QPainter painter(&scratch);
    for (std::int32_t number : {-1234567890, 1234567890})
        Draw(painter, {0, 0}, number, QPen(Qt::black));
}

qreal GlyphText::Layout(std::int32_t number)
{
    // Digits of the number, most significant first, with a minus sign below zero.
    std::array<int, 10> digits{};
    int digitCount = 0;
    std::int64_t rest = number;
    const bool negative = rest < 0;
    // Negated in 64 bits, since the lowest 32-bit value has no positive counterpart in 32 bits.
    if (negative)
        rest = -rest;
    // Runs at least once, so that 0 still yields one digit.
    do {
        digits[static_cast<std::size_t>(digitCount++)] = static_cast<int>(rest % 10);
        rest /= 10;
    } while (rest != 0);

    // Writing starts just behind the label, whose own entries stay as the constructor left them.
    auto glyph = static_cast<std::size_t>(labelGlyphs_);
    qreal penX = labelWidth_;
    if (negative) {
        glyphs_[glyph] = minusGlyph_;
        positions_[glyph++] = QPointF(penX, 0);
        penX += minusAdvance_;
    }
    // The digits were stored lowest first, so they are read from the back: 120 is held as 0, 2, 1
    // and laid out as 1, 2, 0.
    while (digitCount > 0) {
        const auto digit = static_cast<std::size_t>(digits[static_cast<std::size_t>(--digitCount)]);
        glyphs_[glyph] = digitGlyphs_[digit];
        positions_[glyph++] = QPointF(penX, 0);
        penX += digitAdvances_[digit];
    }
    glyphCount_ = static_cast<int>(glyph);
    return penX;
}

void GlyphText::Draw(QPainter& painter, QPoint topLeft, std::int32_t number, const QPen& pen)
{
    Layout(number);
    // The run refers to these arrays rather than copying them, so it is set again after each
    // layout with the current glyph count.
    run_.setRawData(glyphs_.data(), positions_.data(), glyphCount_);
    painter.setPen(pen);
    // Glyph positions lie on the baseline, which is one ascent below the top of the text.
    painter.drawGlyphRun(QPointF(topLeft.x(), topLeft.y() + ascent_), run_);
}

QRect GlyphText::Area(QPoint topLeft, std::int32_t number)
{
    constexpr int Margin = 2;
    const qreal width = Layout(number);
    // The margin goes on all four sides, for ink that reaches past the advances: a width of 50.3
    // becomes 51 + 4 = 55.
    return QRect(topLeft.x() - Margin, topLeft.y() - Margin, static_cast<int>(std::ceil(width)) + 2 * Margin,
                 static_cast<int>(std::ceil(ascent_ + descent_)) + 2 * Margin);
}
