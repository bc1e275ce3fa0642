#include "ui/kit/plain_label.h"

#include "core/two_generation_cache.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>

using namespace Qt::StringLiterals;

namespace {

// All a label's size of its plain text depends on.
struct MeasureKey
{
    QString text;
    QString font;
    int dpi = 0;
    int alignment = 0;
    int margin = 0;
    int indent = 0;
    int frame = 0;
    QMargins contents;
    QSize minimum;
    int maximumWidth = 0;
    int width = -1;

    friend bool operator==(const MeasureKey &, const MeasureKey &) = default;
};

size_t qHash(const MeasureKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.text, key.font, key.dpi, key.alignment, key.margin, key.indent, key.frame,
                      key.contents.left(), key.contents.top(), key.contents.right(), key.contents.bottom(),
                      key.minimum.width(), key.minimum.height(), key.maximumWidth, key.width);
}

// Enough for every text of a few screens of rows, in each of the two generations kept.
constexpr qsizetype kKeptMeasures = 4096;
int measured = 0;

// A plain text laid out once and broken into lines at any width, as Qt's text formatting breaks it
// when a label asks the font metrics for the box of its text: QLabel asks three to five times for
// its hints, and each ask shapes the whole text again.
class ShapedText
{
public:
    ShapedText(const QString &text, const QFont &font) : _layout(text, font), _leading(QFontMetricsF(font).leading())
    {
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WordWrap);
        _layout.setTextOption(option);
        _layout.setCacheEnabled(true);
        // Lines are made again for each width without ending the layout, which would shape anew.
        _layout.beginLayout();
    }
    ~ShapedText() { _layout.endLayout(); }
    Q_DISABLE_COPY_MOVE(ShapedText)

    // The box QFontMetrics::boundingRect(0, 0, width, 2000, flags, text) gives.
    [[nodiscard]] QRect bounds(int width, int flags)
    {
        const bool wrap = (flags & Qt::TextWordWrap) != 0;
        const qreal lineWidth = wrap ? qMax<qreal>(0, width) : qreal(0x01000000);
        _layout.clearLayout();
        qreal height = -_leading;
        qreal widest = 0;
        for (;;) {
            QTextLine line = _layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(lineWidth);
            height += _leading;
            height = qCeil(height);
            height += line.ascent() + line.descent();
            widest = qMax(widest, line.naturalTextWidth());
        }
        qreal x = 0;
        qreal y = 0;
        if (flags & Qt::AlignBottom)
            y = 2000 - height;
        if (flags & Qt::AlignRight)
            x = width - widest;
        return QRectF(x, y, widest, height).toAlignedRect();
    }

private:
    QTextLayout _layout;
    qreal _leading = 0;
};

// Texts Qt's formatting changes before laying them out (line ends, tabs, length variants), or
// whose ends' blanks it counts differently by mode: sized by QLabel itself.
bool formatsAsIs(const QString &text)
{
    if (text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x9c || u == QChar::LineSeparator
            || u == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

QSize sizeForWidth(const QLabel &label, ShapedText &shaped, int width)
{
    // As QLabel sizes a plain text, its boxes taken from the one shaping.
    if (label.minimumWidth() > 0)
        width = qMax(width, label.minimumWidth());
    const QMargins margins = label.contentsMargins();
    const QSize contentsMargin(margins.left() + margins.right(), margins.top() + margins.bottom());
    int hextra = 2 * label.margin();
    int vextra = hextra;
    const QFontMetrics metrics = label.fontMetrics();
    const int align = int(QStyle::visualAlignment(label.text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight,
                                                  label.alignment()))
                      | (label.wordWrap() ? Qt::TextWordWrap : 0);
    int indentation = label.indent();
    if (indentation < 0 && label.frameWidth() != 0)
        indentation = metrics.horizontalAdvance(u'x') - label.margin() * 2;
    if (indentation > 0) {
        if (align & (Qt::AlignLeft | Qt::AlignRight))
            hextra += indentation;
        if (align & (Qt::AlignTop | Qt::AlignBottom))
            vextra += indentation;
    }
    const int flags = align & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const bool tryWidth = width < 0 && (align & Qt::TextWordWrap) != 0;
    if (tryWidth)
        width = qMin(metrics.averageCharWidth() * 80, label.maximumSize().width());
    else if (width < 0)
        width = 2000;
    width -= hextra + contentsMargin.width();
    QRect box = shaped.bounds(width, flags);
    if (tryWidth && box.height() < 4 * metrics.lineSpacing() && box.width() > width / 2)
        box = shaped.bounds(width / 2, flags);
    if (tryWidth && box.height() < 2 * metrics.lineSpacing() && box.width() > width / 4)
        box = shaped.bounds(width / 4, flags);
    const QSize contents(box.width() + hextra, box.height() + vextra);
    return (contents + contentsMargin).expandedTo(label.minimumSize());
}

} // namespace

PlainLabel::PlainLabel(QWidget *parent) : PlainLabel(QString(), parent) {}

PlainLabel::PlainLabel(const QString &text, QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setOpenExternalLinks(false);
    setWordWrap(true);
    setText(text);
    _applyDirection();
}

PlainLabel *PlainLabel::create(const QString &text, QWidget *parent, const QString &objectName)
{
    auto *label = new PlainLabel(text, parent);
    if (!objectName.isEmpty())
        label->setObjectName(objectName);
    return label;
}

void PlainLabel::setLogicalAlignment(Qt::Alignment alignment)
{
    _logical = alignment & ~Qt::AlignAbsolute;
    _applyDirection();
}

void PlainLabel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange
        || event->type() == QEvent::StyleChange)
        _fontKey.clear();
    if (event->type() == QEvent::LayoutDirectionChange)
        _applyDirection();
    QLabel::changeEvent(event);
}

void PlainLabel::setElideMode(Qt::TextElideMode mode)
{
    _elide = mode;
    if (mode != Qt::ElideNone)
        setWordWrap(false);
    // The screenshot check reads it: an elided label is cut on purpose.
    setProperty("elided", mode != Qt::ElideNone);
    updateGeometry();
    update();
}

int PlainLabel::measuredTexts()
{
    return measured;
}

PlainLabel::Measure PlainLabel::_measure(int width) const
{
    ensurePolished();
    // Sized the plain way only: a picture, selectable text or a mnemonic for a buddy are QLabel's.
    if (!pixmap().isNull() || textFormat() != Qt::PlainText || textInteractionFlags() != Qt::NoTextInteraction
        || buddy() != nullptr) {
        Measure now;
        now.hint = QLabel::sizeHint();
        now.minimum = QLabel::minimumSizeHint();
        now.height = width < 0 ? 0 : QLabel::heightForWidth(width);
        return now;
    }
    if (_fontKey.isEmpty())
        _fontKey = font().key();
    MeasureKey key;
    key.text = text();
    key.font = _fontKey;
    key.dpi = logicalDpiY();
    key.alignment = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    key.margin = margin();
    key.indent = indent();
    key.frame = frameWidth();
    key.contents = contentsMargins();
    key.minimum = minimumSize();
    key.maximumWidth = maximumWidth();
    key.width = width;
    // A text shown lately stays kept when the older ones are let go, so a long shift never starts
    // measuring every text of the screen again at once.
    static TwoGenerationCache<MeasureKey, Measure, kKeptMeasures> kept;
    if (const Measure *known = kept.find(key))
        return *known;
    ++measured;
    Measure now;
    if (!formatsAsIs(key.text) || (alignment() & (Qt::AlignJustify | Qt::TextWrapAnywhere))) {
        if (width < 0) {
            now.minimum = QLabel::minimumSizeHint();
            now.hint = QLabel::sizeHint();
        } else {
            now.height = QLabel::heightForWidth(width);
        }
    } else {
        ShapedText shaped(key.text, font());
        if (width < 0) {
            // QLabel's hints: the text at a readable width, its height on one line, its widest word.
            now.hint = sizeForWidth(*this, shaped, -1);
            now.minimum = QSize(sizeForWidth(*this, shaped, 0).width(), sizeForWidth(*this, shaped, QWIDGETSIZE_MAX).height());
            if (now.hint.height() < now.minimum.height())
                now.minimum.setHeight(now.hint.height());
        } else {
            now.height = sizeForWidth(*this, shaped, width).height();
        }
    }
    kept.keep(std::move(key), now);
    return now;
}

QSize PlainLabel::sizeHint() const
{
    return _measure(-1).hint;
}

int PlainLabel::heightForWidth(int width) const
{
    return _measure(width).height;
}

QSize PlainLabel::minimumSizeHint() const
{
    QSize size = _measure(-1).minimum;
    if (_elide != Qt::ElideNone) {
        const QMargins margins = contentsMargins();
        size.setWidth(fontMetrics().horizontalAdvance(u"\u2026"_s) * 3 + margins.left()
                      + margins.right());
    }
    return size;
}

void PlainLabel::paintEvent(QPaintEvent *event)
{
    // Catches an alignment set later through QLabel::setAlignment in layout terms.
    _applyDirection();
    if (_elide == Qt::ElideNone) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect box = contentsRect();
    const QString shown = fontMetrics().elidedText(text(), _elide, box.width());
    // The ellipsis closes the line where its own text reads to: a French name cut in an Arabic
    // row ends with it on the right, right after the cut, not on the far left of the name. The
    // line still sits where the layout puts it, its alignment being absolute.
    painter.setLayoutDirection(text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
    style()->drawItemText(&painter, box, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

void PlainLabel::_applyDirection()
{
    // QLabel picks left or right from the script of its own text. Anchor the leading and trailing
    // edges to the layout's direction instead, as absolute alignments.
    const Qt::Alignment current = alignment();
    if (!(current & Qt::AlignAbsolute))
        _logical = current;
    const Qt::Alignment horizontal = _logical & Qt::AlignHorizontal_Mask;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    Qt::Alignment absolute = _logical & Qt::AlignVertical_Mask;
    if (horizontal == Qt::AlignLeft || horizontal == 0)
        absolute |= (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    else if (horizontal == Qt::AlignRight)
        absolute |= (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignAbsolute;
    else
        absolute |= horizontal;
    if (absolute != current)
        QLabel::setAlignment(absolute);
}
