/*
 * Lays out an icon, a count and a total in one row by hand, without a QLayout. New texts arrive
 * through present(), and _place() sets the rectangles again after each change of text, size, style
 * or direction. When width runs short, the count gives way first and the total keeps its full
 * width as long as it fits.
 */
#include "orders_total_bar.h"

#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QEvent>
#include <QStyle>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSideMargin = 12;
constexpr int kEndMargin = 8;
constexpr int kSpacing = 8;

} // namespace

OrdersTotalBar::OrdersTotalBar(QWidget *parent) : QFrame(parent)
{
    setObjectName(u"orders_total_bar"_s);
    setProperty("band", true);
    setAttribute(Qt::WA_StyledBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _icon = new IconView(Icon::Receipt, Theme::onSurfaceVariant(), Theme::iconSize, this);
    _count = PlainLabel::create(QString(), this, u"orders_total_count"_s);
    _count->setWordWrap(false);
    // Cut rather than pushed out when a narrow screen has no room for both.
    _count->setElideMode(Qt::ElideRight);
    _total = PlainLabel::create(QString(), this, u"orders_total_amount"_s);
    _total->setWordWrap(false);
    Theme::setTextRole(_total, Theme::TextRole::RowTitle);
}

void OrdersTotalBar::present(const QString &count, const QString &total)
{
    _count->setText(count);
    _total->setText(total);
    // The layout around is told only of a new height; a text that merely grows wider is placed
    // again within the present width.
    if (const int height = sizeHint().height(); height != _height) {
        _height = height;
        updateGeometry();
    }
    _place();
}

int OrdersTotalBar::_lineHeight() const
{
    return std::max({Theme::iconSize, _count->sizeHint().height(), _total->sizeHint().height()});
}

QSize OrdersTotalBar::sizeHint() const
{
    const int texts = _count->sizeHint().width() + _total->sizeHint().width();
    return {2 * kSideMargin + Theme::iconSize + 2 * kSpacing + texts, 2 * kEndMargin + _lineHeight()};
}

QSize OrdersTotalBar::minimumSizeHint() const
{
    // Only the count may shrink to its minimum; the total is asked for in full.
    const int texts = _count->minimumSizeHint().width() + _total->sizeHint().width();
    return {2 * kSideMargin + Theme::iconSize + 2 * kSpacing + texts, 2 * kEndMargin + _lineHeight()};
}

bool OrdersTotalBar::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::LayoutRequest:
        // A text changed: placed again here, the screen around keeps its layout.
        _place();
        return true;
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::LayoutDirectionChange:
        updateGeometry();
        _place();
        break;
    default:
        break;
    }
    return QFrame::event(event);
}

void OrdersTotalBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    _place();
}

void OrdersTotalBar::_place()
{
    const QRect inner = contentsRect().adjusted(kSideMargin, kEndMargin, -kSideMargin, -kEndMargin);
    const auto shown = [this](QWidget *widget, const QRect &logical) {
        // Rectangles are computed left to right and mirrored here: in a bar 200 wide, x 12 with
        // width 20 becomes x 168 for right-to-left.
        widget->setGeometry(QStyle::visualRect(layoutDirection(), rect(), logical));
    };
    const int iconTop = inner.top() + (inner.height() - Theme::iconSize) / 2;
    shown(_icon, QRect(inner.left(), iconTop, Theme::iconSize, Theme::iconSize));
    const int textsLeft = inner.left() + Theme::iconSize + kSpacing;
    // QRect::right() is the last pixel inside, hence the + 1. With inner from 12 to 188 and an
    // icon of 20, texts start at 40; a total of 60 goes to 128 and leaves the count 80.
    const int totalWidth = std::clamp(_total->sizeHint().width(), 0, std::max(0, inner.right() + 1 - textsLeft));
    shown(_total, QRect(inner.right() + 1 - totalWidth, inner.top(), totalWidth, inner.height()));
    const int countWidth = std::max(0, inner.right() + 1 - totalWidth - kSpacing - textsLeft);
    shown(_count, QRect(textsLeft, inner.top(), countWidth, inner.height()));
}
