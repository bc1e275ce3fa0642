/*
 * Builds one table's card as a push button holding a name row, a scrolling list of order lines and
 * a total. The card works on its own copies of the table and the orders, and its contents are
 * built once, in the constructor. Labels let taps through to the button under them: an order line
 * emits orderRequested(), the card itself openRequested(). Status, colours and amounts come from
 * TablesRules.
 */
#include "ui/tables/tables_card.h"

#include "i18n/app_strings.h"
#include "printing/ticket_reference.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// An order line: one line of text, cut with an ellipsis to the card's width, at the compact line's
// height.
class OrderLineButton final : public QToolButton
{
public:
    using QToolButton::QToolButton;

    // The zero width lets the layout shrink a line to the card whatever its text, where a wider
    // hint would push the list's body beyond the viewport. The height holds because the line's
    // vertical size policy is Fixed.
    [[nodiscard]] QSize sizeHint() const override { return {0, kLineHeight}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, kLineHeight}; }

private:
    static constexpr int kLineHeight = 32;
};

// Writes a colour for a style sheet with alpha on the 0 to 255 scale: opacity 0.4 becomes 102, so
// the occupied red gives rgba(198, 40, 40, 102).
QString rgba(const QColor &color, double opacity)
{
    return u"rgba(%1, %2, %3, %4)"_s.arg(color.red()).arg(color.green()).arg(color.blue()).arg(qRound(opacity * 255));
}

} // namespace

QPixmap TableCard::statusPixmap(TableStatus status, int px, Qt::LayoutDirection direction)
{
    const QColor color = TablesRules::color(status);
    if (status == TableStatus::Reserved)
        return Icons::pixmap(Icon::Schedule, color, px, direction);
    if (status == TableStatus::Free)
        return Icons::pixmap(Icon::CheckCircle, color, px, direction);
    // The icon font has no plain disc; a drawn one reads the same at every size.
    QPixmap disc(px, px);
    // A new pixmap's pixels are uninitialised, so it must be cleared before the disc is painted.
    disc.fill(Qt::transparent);
    QPainter painter(&disc);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // A twelfth of the size stays free on each side: at 22 px the margin is about 1.8 and the disc
    // about 18.3 wide.
    const qreal margin = px / 12.0;
    painter.drawEllipse(QRectF(margin, margin, px - 2 * margin, px - 2 * margin));
    return disc;
}

// Members are initialised in the order the header declares them, so _status must stay declared
// after _table: it reads the member, as the parameter has already been moved from.
TableCard::TableCard(ZantoTable table, std::vector<Order> orders, const AppStrings &strings, QWidget *parent)
    : QPushButton(parent), _table(std::move(table)), _orders(std::move(orders)),
      _status(TablesRules::status(_table.status))
{
    const QString name = u"table_card_"_s + QString::number(_table.id);
    setObjectName(name);
    const QColor color = TablesRules::color(_status);
    // The selector names this card by its object name, which holds the table id, so the border and
    // background apply to this button alone. The zero minimum sizes leave the card's size to
    // whoever places it.
    setStyleSheet(u"QPushButton#%1 { border: 2px solid %2; background: %3; color: %4; padding: 0px;"
                  " min-height: 0px; min-width: 0px; } QLabel { color: %4; }"_s
                      .arg(name, rgba(color, 0.4), Theme::surface().name(), Theme::onSurface().name()));
    setAccessibleName(_table.name + u", "_s + TablesRules::legendText(_status, strings));
    connect(this, &QPushButton::clicked, this, [this] { Q_EMIT openRequested(_table); });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 6, 8, 6);
    column->setSpacing(2);

    auto *head = new QHBoxLayout();
    head->setSpacing(4);
    auto *title = PlainLabel::create(_table.name, this, u"table_name"_s);
    title->setFont(Theme::font(17, QFont::Bold));
    title->setElideMode(Qt::ElideRight);
    // The label lets the mouse through, so a tap on the name counts as a tap on the card.
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(title, 1);
    auto *mark = new QLabel(this);
    mark->setObjectName(u"table_status_icon"_s);
    mark->setProperty("status", static_cast<int>(_status));
    mark->setPixmap(statusPixmap(_status, 22, layoutDirection()));
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    head->addWidget(mark);
    column->addLayout(head);

    auto *lines = new QScrollArea(this);
    lines->setObjectName(u"table_orders"_s);
    lines->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width; with the horizontal bar off, long lines are cut
    // instead of scrolling sideways.
    lines->setWidgetResizable(true);
    lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    // The body has no parent yet: setWidget() below hands it to the scroll area, and it must have
    // its layout by then.
    auto *body = new QWidget();
    auto *list = new QVBoxLayout(body);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (const Order &order : _orders) {
        const QString text = TablesRules::orderLine(order);
        auto *line = new OrderLineButton(body);
        line->setObjectName(u"table_order_"_s + order.clientUuid);
        line->setAccessibleName(text);
        line->setToolTip(text);
        // A card is a small, fixed square: its lines are shorter than a full touch row.
        line->setProperty("compactTarget", true);
        line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        line->setStyleSheet(u"QToolButton { min-width: 0px; min-height: 0px; }"_s);
        auto *row = new QHBoxLayout(line);
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(4);
        // One line in any card: cut at its end, the whole of it in the line's tooltip and name.
        auto *label = PlainLabel::create(text, line, u"table_order_text"_s);
        label->setFont(Theme::font(14, QFont::Bold));
        label->setElideMode(Qt::ElideRight);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 1);
        auto *eye = new QLabel(line);
        eye->setPixmap(Icons::pixmap(Icon::Visibility, Theme::onSurfaceVariant(), 16, layoutDirection()));
        eye->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(eye, 0, Qt::AlignVCenter);
        // The order is captured by value, so the signal carries the line's own copy. The line is a
        // button and takes the tap itself, so the card's clicked signal does not fire as well.
        connect(line, &QToolButton::clicked, this, [this, order] { Q_EMIT orderRequested(order); });
        list->addWidget(line);
    }
    // Takes up the spare height, so a few lines stay at the top instead of spreading out.
    list->addStretch(1);
    lines->setWidget(body);
    KineticScroll::enable(lines);
    column->addWidget(lines, 1);

    // The text is worked out from _orders, already filled by the initialiser list. Orders of 1250
    // and 300 cents show as "15.50".
    _total = PlainLabel::create(totalText(), this, u"table_total"_s);
    _total->setFont(Theme::font(22, QFont::Bold));
    // The member is a plain QLabel pointer; the cast reaches PlainLabel's own method and holds
    // because PlainLabel::create() made the label.
    static_cast<PlainLabel *>(_total)->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    _total->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(_total);
}

QString TableCard::totalText() const
{
    return TablesRules::amount(TablesRules::totalCents(_orders));
}
