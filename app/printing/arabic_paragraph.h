#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <deque>
#include <memory>
#include <tuple>

class QImage;
class QPainter;
class QTextLayout;

// A white picture for an Arabic ticket, one pixel per printer dot (72 dpi, so a point size is a
// pixel size); null when it cannot be made.
[[nodiscard]] QImage arabicTicketImage(int width, int height);
// The ticket's font at a pixel size, measured on such a picture.
[[nodiscard]] QFont arabicTicketFont(double pixelSize, bool bold);
// A measure rounded up to whole pixels, as a row's height or an amount's width is.
[[nodiscard]] int arabicCeilPixels(double value);

// A ticket's rows use two or three fonts. One font object per size and weight keeps the fonts it
// resolved for each script, so a row does not look them up again.
class ArabicTicketFonts final
{
public:
    const QFont &font(double pixelSize, bool bold);

private:
    std::deque<std::tuple<double, bool, QFont>> _fonts;
};

// One paragraph laid out at a width, drawn as plain text (never markup).
class ArabicParagraph final
{
public:
    // A line's box is this many times the font size; ascent and descent share it.
    static constexpr double lineHeight = 1.3;

    ArabicParagraph(const QString &text, Qt::Alignment alignment, bool bold,
                    Qt::LayoutDirection direction, double fontSize, double width);
    // The same in a font already made for the ticket at that size and weight.
    ArabicParagraph(const QString &text, Qt::Alignment alignment, Qt::LayoutDirection direction,
                    const QFont &font, double fontSize, double width);
    ~ArabicParagraph();
    ArabicParagraph(const ArabicParagraph &) = delete;
    ArabicParagraph &operator=(const ArabicParagraph &) = delete;

    [[nodiscard]] double height() const { return _height; }
    [[nodiscard]] int lineCount() const { return _lineCount; }
    // The first line's ascent and descent, from the fonts its glyphs came from; they set where its
    // baseline sits in the line box.
    [[nodiscard]] double firstLineAscent() const { return _firstLineAscent; }
    [[nodiscard]] double firstLineDescent() const { return _firstLineDescent; }
    // Where the first line's baseline sits, from the paragraph's top.
    [[nodiscard]] double firstLineBaseline() const { return _firstLineBaseline; }
    // Where it would sit in a line of that ascent and descent: a row laid out in parts puts each
    // part's glyphs on the baseline the whole row's line would have.
    [[nodiscard]] static double firstLineBaseline(double ascent, double descent, double fontSize);
    // The widest line if the paragraph were given unlimited width.
    [[nodiscard]] double maxIntrinsicWidth() const;
    // How far the first line's glyphs advance: its width without the overhang of its last glyph (an
    // italic or a Latin "f"), which is where the text that follows it on a line would start.
    [[nodiscard]] double firstLineAdvance() const { return _firstLineAdvance; }
    // The shaped glyphs with their positions inside the paragraph.
    [[nodiscard]] QList<QGlyphRun> glyphRuns() const;
    void draw(QPainter &painter, double x, double y) const;

private:
    // Where the baseline of a line of that ascent and descent sits in its line box.
    static double baselineInBox(double ascent, double descent, double fontSize);

    std::unique_ptr<QTextLayout> _layout;
    double _height = 0;
    double _firstLineWidth = 0;
    double _firstLineAdvance = 0;
    double _firstLineAscent = 0;
    double _firstLineDescent = 0;
    double _firstLineBaseline = 0;
    int _lineCount = 0;
};
