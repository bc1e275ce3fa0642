#include "printing/arabic_paragraph.h"

#include "printing/arabic_line_text.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// One picture pixel is one printer dot: at 72 dpi a point size equals a pixel size, and QFont only
// takes whole pixel sizes otherwise (the restaurant name is 48.6 px at the default size).
constexpr int kDotsPerMeter72Dpi = 2835;

} // namespace

QImage arabicTicketImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGBA8888);
    if (!image.isNull()) {
        image.setDotsPerMeterX(kDotsPerMeter72Dpi);
        image.setDotsPerMeterY(kDotsPerMeter72Dpi);
    }
    return image;
}

// The tolerance keeps float noise (1.3 x 20 = 26.000000000000004) from adding a pixel row.
int arabicCeilPixels(double value) { return static_cast<int>(std::ceil(value - 1e-9)); }

namespace {

const QImage &metricsDevice()
{
    static const QImage device = arabicTicketImage(1, 1);
    return device;
}

} // namespace

QFont arabicTicketFont(double pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({u"Noto Naskh Arabic"_s, u"Noto Sans Arabic"_s, u"DejaVu Sans"_s, u"Arial"_s});
    font.setPointSizeF(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    return QFont(font, &metricsDevice());
}

const QFont &ArabicTicketFonts::font(double pixelSize, bool bold)
{
    for (const auto &[size, weight, font] : _fonts)
        if (size == pixelSize && weight == bold)
            return font;
    _fonts.emplace_back(pixelSize, bold, arabicTicketFont(pixelSize, bold));
    return std::get<2>(_fonts.back());
}

ArabicParagraph::ArabicParagraph(const QString &text, Qt::Alignment alignment, bool bold,
                                 Qt::LayoutDirection direction, double fontSize, double width)
    : ArabicParagraph(text, alignment, direction, arabicTicketFont(fontSize, bold), fontSize, width)
{
}

ArabicParagraph::ArabicParagraph(const QString &text, Qt::Alignment alignment, Qt::LayoutDirection direction,
                                 const QFont &font, double fontSize, double width)
    : _layout(std::make_unique<QTextLayout>(layoutText(text), font))
{
    QTextOption option(alignment | Qt::AlignAbsolute);
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    _layout->setTextOption(option);
    _layout->setCacheEnabled(true);
    const double lineHeight = ArabicParagraph::lineHeight * fontSize;
    double y = 0;
    _layout->beginLayout();
    for (QTextLine line = _layout->createLine(); line.isValid(); line = _layout->createLine()) {
        line.setLineWidth(width);
        if (_lineCount == 0) {
            _firstLineWidth = line.naturalTextWidth();
            _firstLineAdvance = line.horizontalAdvance();
            _firstLineAscent = line.ascent();
            _firstLineDescent = line.descent();
        }
        line.setPosition(QPointF(0, y + baselineInBox(line.ascent(), line.descent(), fontSize) - line.ascent()));
        if (_lineCount == 0)
            _firstLineBaseline = line.y() + line.ascent();
        y += lineHeight;
        ++_lineCount;
    }
    _layout->endLayout();
    _height = std::max(1, _lineCount) * lineHeight;
}

ArabicParagraph::~ArabicParagraph() = default;

double ArabicParagraph::baselineInBox(double ascent, double descent, double fontSize)
{
    // The line box is 1.3 times the size; ascent and descent share it in their own proportion.
    const double lineHeight = ArabicParagraph::lineHeight * fontSize;
    const double extent = ascent + descent;
    return extent > 0 ? lineHeight * ascent / extent : lineHeight;
}

double ArabicParagraph::firstLineBaseline(double ascent, double descent, double fontSize)
{
    // The text engine keeps a line's place in 1/64 of a pixel, cut toward zero.
    return std::trunc((0 + baselineInBox(ascent, descent, fontSize) - ascent) * 64) / 64 + ascent;
}

double ArabicParagraph::maxIntrinsicWidth() const
{
    // A paragraph that fits on one line is as wide without a limit.
    if (_lineCount == 1)
        return _firstLineWidth;
    QTextLayout unbounded(_layout->text(), _layout->font());
    unbounded.setTextOption(_layout->textOption());
    double widest = 0;
    unbounded.beginLayout();
    for (QTextLine line = unbounded.createLine(); line.isValid(); line = unbounded.createLine()) {
        line.setLineWidth(1e6);
        widest = std::max(widest, line.naturalTextWidth());
    }
    unbounded.endLayout();
    return widest;
}

QList<QGlyphRun> ArabicParagraph::glyphRuns() const
{
    return _layout->glyphRuns();
}

void ArabicParagraph::draw(QPainter &painter, double x, double y) const
{
    _layout->draw(&painter, QPointF(x, y));
}
