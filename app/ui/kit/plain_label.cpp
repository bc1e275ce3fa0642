#include "ui/kit/plain_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

using namespace Qt::StringLiterals;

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

QSize PlainLabel::minimumSizeHint() const
{
    QSize size = QLabel::minimumSizeHint();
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
