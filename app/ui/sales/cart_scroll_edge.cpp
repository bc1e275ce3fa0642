/*
 * Draws the rule and shade at one end of a scrolled list. _place decides where the strip lies and
 * whether it shows, and runs at construction, on the scroll bar's signals and when the viewport is
 * resized or gains a child; paintEvent then fills the rectangle it was given.
 */
#include "ui/sales/cart_scroll_edge.h"

#include "ui/kit/theme.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

CartScrollEdge::CartScrollEdge(QAbstractScrollArea *area, Side side)
    : QWidget(area->viewport()), _area(area), _viewport(area->viewport()), _side(side)
{
    setObjectName(side == Side::Top ? QStringLiteral("scroll_edge_top") : QStringLiteral("scroll_edge_bottom"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    area->viewport()->installEventFilter(this);
    QScrollBar *bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &CartScrollEdge::_place);
    connect(bar, &QScrollBar::rangeChanged, this, &CartScrollEdge::_place);
    _place();
}

// Watches without consuming: the base class returns false, so the viewport still gets the event.
bool CartScrollEdge::eventFilter(QObject *watched, QEvent *event)
{
    // The viewport is compared by its address alone: while the list is torn down it still sends
    // events here after the area around it has gone.
    if ((event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded) && watched == _viewport)
        _place();
    return QWidget::eventFilter(watched, event);
}

void CartScrollEdge::_place()
{
    const QScrollBar *bar = _area->verticalScrollBar();
    // With a range of 0 to 500, value 0 shows the bottom edge alone, 200 both and 500 the top
    // alone; an empty range shows neither.
    const bool more = _side == Side::Top ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
    const QWidget *viewport = _area->viewport();
    const int top = _side == Side::Top ? 0 : viewport->height() - depth;
    setGeometry(0, top, viewport->width(), depth);
    // Above the list's rows, which the area may have added after it.
    raise();
    setVisible(more);
}

void CartScrollEdge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool top = _side == Side::Top;
    QLinearGradient shade(0, top ? 0 : height(), 0, top ? height() : 0);
    QColor dark = Theme::onSurface();
    dark.setAlpha(80);
    // The same colour at alpha 0, so the shade fades out without changing hue.
    QColor clear = dark;
    clear.setAlpha(0);
    shade.setColorAt(0, dark);
    shade.setColorAt(1, clear);
    painter.fillRect(rect(), shade);
    painter.setPen(Theme::outlineVariant());
    const int edge = top ? 0 : height() - 1;
    painter.drawLine(0, edge, width(), edge);
}
