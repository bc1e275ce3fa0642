#include "ui/kit/plain_label.h"

#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QStyle>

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

// Enough for every text of a few screens of rows; past it the kept measures start again.
constexpr qsizetype kKeptMeasures = 4096;
int measured = 0;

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
    static QHash<MeasureKey, Measure> kept;
    if (const auto found = kept.constFind(key); found != kept.constEnd())
        return *found;
    ++measured;
    Measure now;
    if (width < 0) {
        now.minimum = QLabel::minimumSizeHint();
        now.hint = QLabel::sizeHint();
    } else {
        now.height = QLabel::heightForWidth(width);
    }
    if (kept.size() >= kKeptMeasures)
        kept.clear();
    kept.insert(key, now);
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
