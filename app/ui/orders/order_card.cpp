#include "order_card.h"

#include "core/money.h"
#include "i18n/app_strings.h"
#include "order_grouping.h"
#include "orders_icons.h"
#include "printing/ticket_reference.h"
#include "ui/kit/plain_label.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QToolButton *iconButton(QWidget *parent, OrdersIcon icon, const QString &tooltip, const QString &name,
                        bool enabled)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(ordersIcon(icon, parent));
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setEnabled(enabled);
    return button;
}

QLabel *smallLabel(const QString &text, QWidget *parent, const QString &name)
{
    auto *label = PlainLabel::create(text, parent, name);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    label->setFont(font);
    return label;
}

} // namespace

OrderCard::OrderCard(Order order, const OrderCardContext &context, QWidget *parent)
    : QFrame(parent), _order(std::move(order))
{
    const AppStrings &strings = *context.strings;
    const OrderListLookups &lookups = *context.lookups;
    const bool open = OrderGrouping::isOpen(_order);
    setObjectName(u"order_card_"_s + _order.clientUuid);
    setProperty("card", true);
    setAttribute(Qt::WA_StyledBackground);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);

    if (open) {
        _select = new QCheckBox(this);
        _select->setObjectName(u"order_select"_s);
        _select->setChecked(context.selected);
        _select->setEnabled(!context.busy);
        connect(_select, &QCheckBox::toggled, this,
                [this](bool checked) { Q_EMIT selectionToggled(_order.clientUuid, checked); });
        row->addWidget(_select);
    } else {
        auto *state = new QLabel(this);
        state->setObjectName(_order.paymentStatus == u"paid"_s ? u"order_paid_icon"_s : u"order_history_icon"_s);
        const QIcon icon = ordersIcon(_order.paymentStatus == u"paid"_s ? OrdersIcon::Paid : OrdersIcon::History, this);
        state->setPixmap(icon.pixmap(24, 24));
        row->addWidget(state);
    }

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    const QString title = OrderGrouping::placeLabel(_order, lookups, strings, context.directWaiter)
                          + u" · "_s + ticketReferencePair(_order.localNumber, _order.serverNumber);
    auto *titleLabel = PlainLabel::create(title, this, u"order_title"_s);
    // The box ticks this order for a merge: it reads as the order it ticks.
    if (_select)
        _select->setAccessibleName(title);
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    texts->addWidget(titleLabel);

    auto *first = new QHBoxLayout();
    first->setSpacing(8);
    auto *total = PlainLabel::create(Money::format(_order.totalCents, context.currency), this, u"order_total"_s);
    QFont totalFont = total->font();
    totalFont.setWeight(QFont::DemiBold);
    total->setFont(totalFont);
    first->addWidget(total);
    auto *state = smallLabel(OrderGrouping::paymentState(_order, strings), this, u"order_payment_state"_s);
    if (_order.paymentStatus == u"paid"_s)
        state->setStyleSheet(u"color: #2E7D32;"_s);
    first->addWidget(state);
    if (_order.paymentMethod)
        first->addWidget(smallLabel(*_order.paymentMethod, this, u"order_payment_method"_s));
    first->addStretch(1);
    texts->addLayout(first);

    texts->addWidget(smallLabel(OrderGrouping::detailLine(_order, lookups, strings), this, u"order_details"_s));
    const QString delivery = OrderGrouping::deliveryLine(_order);
    if (!delivery.isEmpty()) {
        auto *contact = smallLabel(delivery, this, u"order_delivery"_s);
        contact->setWordWrap(true);
        // Two lines at most; the rest is cut.
        contact->setMaximumHeight(contact->fontMetrics().lineSpacing() * 2 + 2);
        texts->addWidget(contact);
    }
    row->addLayout(texts, 1);

    if (context.canPrintOrders) {
        _print = iconButton(this, OrdersIcon::Print, strings.printer(), u"order_print"_s, !context.busy);
        connect(_print, &QToolButton::clicked, this, [this] { Q_EMIT printRequested(_order.clientUuid); });
        row->addWidget(_print);
    }
    if (open) {
        _split = iconButton(this, OrdersIcon::Split, strings.split(), u"order_split"_s, !context.busy);
        connect(_split, &QToolButton::clicked, this, [this] { Q_EMIT splitRequested(_order.clientUuid); });
        row->addWidget(_split);
        _settle = iconButton(this, OrdersIcon::Settle, strings.checkout(), u"order_settle"_s, !context.busy);
        _settle->setStyleSheet(u"QToolButton { background: #E8DEF8; }"_s);
        connect(_settle, &QToolButton::clicked, this, [this] { Q_EMIT settleRequested(_order.clientUuid); });
        row->addWidget(_settle);
    }
}

void OrderCard::mouseReleaseEvent(QMouseEvent *event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT detailsRequested(_order.clientUuid);
}
