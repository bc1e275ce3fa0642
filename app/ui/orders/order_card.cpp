#include "order_card.h"

#include "core/money.h"
#include "i18n/app_strings.h"
#include "order_grouping.h"
#include "printing/ticket_reference.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QToolButton *cardButton(QWidget *parent, Icon icon, const QString &tooltip, const QString &name, bool enabled,
                        const QColor &color = {})
{
    QToolButton *button = iconButton(icon, tooltip, parent, name, color);
    button->setEnabled(enabled);
    return button;
}

PlainLabel *cardLine(const QString &text, QWidget *parent, const QString &name, Theme::TextRole role)
{
    PlainLabel *label = PlainLabel::create(text, parent, name);
    label->setWordWrap(false);
    Theme::setTextRole(label, role);
    return label;
}

} // namespace

OrderCard::OrderCard(Order order, const OrderCardContext &context, QWidget *parent)
    : TapFrame(parent), _order(std::move(order))
{
    const AppStrings &strings = *context.strings;
    const OrderListLookups &lookups = *context.lookups;
    const bool open = OrderGrouping::isOpen(_order);
    const bool paid = _order.paymentStatus == u"paid"_s;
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
        _select->setMinimumSize(Theme::minimumTouchTarget, Theme::minimumTouchTarget);
        connect(_select, &QCheckBox::toggled, this,
                [this](bool checked) { Q_EMIT selectionToggled(_order.clientUuid, checked); });
        row->addWidget(_select);
    } else {
        auto *state = new IconView(paid ? Icon::CheckCircle : Icon::History,
                                   paid ? Theme::toneText(Theme::Tone::Success) : Theme::onSurfaceVariant(),
                                   Theme::iconSize, this);
        state->setObjectName(paid ? u"order_paid_icon"_s : u"order_history_icon"_s);
        row->addWidget(state);
    }

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    const QString title = OrderGrouping::placeLabel(_order, lookups, strings, context.directWaiter)
                          + u" · "_s + ticketReferencePair(_order.localNumber, _order.serverNumber);
    // The box ticks this order for a merge: it reads as the order it ticks.
    if (_select)
        _select->setAccessibleName(title);
    texts->addWidget(cardLine(title, this, u"order_title"_s, Theme::TextRole::RowTitle));

    auto *first = new QHBoxLayout();
    first->setSpacing(8);
    first->addWidget(
        cardLine(Money::format(_order.totalCents, context.currency), this, u"order_total"_s, Theme::TextRole::RowTitle));
    PlainLabel *state = cardLine(OrderGrouping::paymentState(_order, strings), this, u"order_payment_state"_s,
                                 Theme::TextRole::Detail);
    if (paid)
        state->setStyleSheet(u"color: %1;"_s.arg(Theme::toneText(Theme::Tone::Success).name()));
    first->addWidget(state);
    if (_order.paymentMethod)
        first->addWidget(cardLine(*_order.paymentMethod, this, u"order_payment_method"_s, Theme::TextRole::Detail));
    first->addStretch(1);
    texts->addLayout(first);

    PlainLabel *details = cardLine(OrderGrouping::detailLine(_order, lookups, strings), this, u"order_details"_s,
                                   Theme::TextRole::Detail);
    details->setWordWrap(true);
    texts->addWidget(details);
    const QString delivery = OrderGrouping::deliveryLine(_order);
    if (!delivery.isEmpty()) {
        PlainLabel *contact = cardLine(delivery, this, u"order_delivery"_s, Theme::TextRole::Detail);
        contact->setWordWrap(true);
        // Two lines at most; the rest is cut.
        contact->setMaximumHeight(contact->fontMetrics().lineSpacing() * 2 + 2);
        contact->setProperty("elided", true);
        texts->addWidget(contact);
    }
    row->addLayout(texts, 1);

    if (context.canPrintOrders) {
        _print = cardButton(this, Icon::Print, strings.printer(), u"order_print"_s, !context.busy);
        connect(_print, &QToolButton::clicked, this, [this] { Q_EMIT printRequested(_order.clientUuid); });
        row->addWidget(_print);
    }
    if (open) {
        _split = cardButton(this, Icon::Split, strings.split(), u"order_split"_s, !context.busy);
        connect(_split, &QToolButton::clicked, this, [this] { Q_EMIT splitRequested(_order.clientUuid); });
        row->addWidget(_split);
        _settle = cardButton(this, Icon::PointOfSale, strings.checkout(), u"order_settle"_s, !context.busy,
                             Theme::primary());
        _settle->setProperty("emphasis", true);
        connect(_settle, &QToolButton::clicked, this, [this] { Q_EMIT settleRequested(_order.clientUuid); });
        row->addWidget(_settle);
    }
    setAccessibleName(title);
    connect(this, &TapFrame::tapped, this, [this] { Q_EMIT detailsRequested(_order.clientUuid); });
}
