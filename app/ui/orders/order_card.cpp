/*
 * Shows one order as a tappable card with a tick box or state icon, its texts and its buttons. The
 * constructor builds every widget and connection once, without an order; bind then fills them and
 * can be called again for another order, so a card can be reused. The signals read the order held
 * at the moment of the tap, so they need no new connection when the card is bound again. Nothing
 * here acts on the order itself: the card only reports what was asked.
 */
#include "order_card.h"

#include "order_list_model.h"
#include "data/local/row_statuses.h"
#include "ui/kit/check_box.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/row_widgets.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

OrderCard::OrderCard(QWidget *parent) : TapFrame(parent)
{
    setProperty("card", true);
    setAttribute(Qt::WA_StyledBackground);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);

    // The tick box of an open order and the state icon of the others share one slot as wide as the
    // box, so every card's title starts at the same place.
    auto *leading = new QWidget(this);
    leading->setObjectName(u"order_leading"_s);
    leading->setFixedWidth(Theme::minimumTouchTarget);
    auto *leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    leadingRow->setSpacing(0);
    _select = new CheckBox(leading);
    _select->setObjectName(u"order_select"_s);
    // Sends the uuid of the order bound now, not of the one bound first.
    connect(_select, &CheckBox::toggled, this,
            [this](bool checked) { Q_EMIT selectionToggled(_order.clientUuid, checked); });
    leadingRow->addWidget(_select);
    // Starting values only; bind sets the icon and its colour for each order.
    _state = new IconView(Icon::History, Theme::onSurfaceVariant(), Theme::iconSize, leading);
    leadingRow->addWidget(_state, 0, Qt::AlignCenter);
    row->addWidget(leading);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(2);
    _title = rowText(QString(), this, u"order_title"_s, Theme::TextRole::RowTitle);
    // A long table or delivery name goes on to a second line rather than being cut.
    _title->setWordWrap(true);
    texts->addWidget(_title);
    auto *first = new QHBoxLayout();
    first->setSpacing(8);
    _total = rowText(QString(), this, u"order_total"_s, Theme::TextRole::RowTitle);
    first->addWidget(_total);
    _paymentState = rowText(QString(), this, u"order_payment_state"_s, Theme::TextRole::Detail);
    first->addWidget(_paymentState);
    _paymentMethod = rowText(QString(), this, u"order_payment_method"_s, Theme::TextRole::Detail);
    first->addWidget(_paymentMethod);
    first->addStretch(1);
    texts->addLayout(first);
    _details = rowText(QString(), this, u"order_details"_s, Theme::TextRole::Detail);
    _details->setWordWrap(true);
    texts->addWidget(_details);
    _delivery = rowText(QString(), this, u"order_delivery"_s, Theme::TextRole::Detail);
    _delivery->setWordWrap(true);
    // Two lines at most; the rest is cut.
    _delivery->setMaximumHeight(_delivery->fontMetrics().lineSpacing() * 2 + 2);
    _delivery->setProperty("elided", true);
    texts->addWidget(_delivery);
    // The texts take all the spare width, which keeps the buttons at the card's far end.
    row->addLayout(texts, 1);

    _print = iconButton(Icon::Print, QString(), this, u"order_print"_s);
    connect(_print, &QToolButton::clicked, this, [this] { Q_EMIT printRequested(_order.clientUuid); });
    row->addWidget(_print);
    _split = iconButton(Icon::Split, QString(), this, u"order_split"_s);
    connect(_split, &QToolButton::clicked, this, [this] { Q_EMIT splitRequested(_order.clientUuid); });
    row->addWidget(_split);
    _settle = iconButton(Icon::PointOfSale, QString(), this, u"order_settle"_s, Theme::primary());
    _settle->setProperty("emphasis", true);
    connect(_settle, &QToolButton::clicked, this, [this] { Q_EMIT settleRequested(_order.clientUuid); });
    row->addWidget(_settle);

    // The whole order goes out here, while the buttons send only its uuid.
    connect(this, &TapFrame::tapped, this, [this] { Q_EMIT detailsRequested(_order); });
}

// Builds the empty card first and fills it through bind, so a new card and a reused one take the
// same path.
OrderCard::OrderCard(const OrderCardData &data, QWidget *parent) : OrderCard(parent)
{
    bind(data);
}

void OrderCard::bind(const OrderCardData &data)
{
    // Both values describe the order shown until now, so they must be read before _order is
    // replaced. An empty uuid means that no order has been bound yet.
    const bool paidBefore = RowStatus::isPaid(_order);
    const bool firstBind = _order.clientUuid.isEmpty();
    _order = data.order;
    // The name follows the order, so after a rebind the card is found under the new uuid and no
    // longer under the old one.
    setObjectName(u"order_card_"_s + _order.clientUuid);

    // The box and the state icon below get opposite conditions, so one of them fills the shared
    // slot.
    setShownIfChanged(_select, data.open);
    {
        // Showing another order's state is no tick by the member.
        const QSignalBlocker quiet(_select);
        _select->setChecked(data.selected);
    }
    _select->setEnabled(!data.busy);
    // The box ticks this order for a merge: it reads as the order it ticks.
    if (_select->accessibleName() != data.title)
        _select->setAccessibleName(data.title);
    setShownIfChanged(_state, !data.open);
    _state->setIcon(data.paid ? Icon::CheckCircle : Icon::History);
    _state->setColor(data.paid ? Theme::toneText(Theme::Tone::Success) : Theme::onSurfaceVariant());
    _state->setObjectName(data.paid ? u"order_paid_icon"_s : u"order_history_icon"_s);

    setTextIfChanged(_title, data.title);
    setTextIfChanged(_total, data.total);
    setTextIfChanged(_paymentState, data.paymentState);
    // The style sheet is set only when the paid state turns, since setting one makes Qt work out
    // the label's style again. A card going from a paid order to an unpaid one has paidBefore true
    // and data.paid false, so the colour is cleared; from paid to paid it is left alone. This
    // relies on data.paid agreeing with RowStatus::isPaid for the same order.
    if (firstBind || data.paid != paidBefore) {
        _paymentState->setStyleSheet(
            data.paid ? u"color: %1;"_s.arg(Theme::toneText(Theme::Tone::Success).name()) : QString());
    }
    // Without a payment method the label is hidden and emptied, so a reused card keeps no text of
    // the order before.
    setShownIfChanged(_paymentMethod, data.order.paymentMethod.has_value());
    setTextIfChanged(_paymentMethod, data.order.paymentMethod.value_or(QString()));
    setTextIfChanged(_details, data.details);
    setShownIfChanged(_delivery, !data.delivery.isEmpty());
    setTextIfChanged(_delivery, data.delivery);

    setShownIfChanged(_print, data.canPrint);
    setShownIfChanged(_split, data.open);
    // Splitting and settling are offered for open orders only, while printing has its own
    // condition in canPrint.
    setShownIfChanged(_settle, data.open);
    setTipIfChanged(_print, data.printTip);
    setTipIfChanged(_split, data.splitTip);
    setTipIfChanged(_settle, data.settleTip);
    // Busy greys the buttons out but leaves them in place, so the card does not change its layout
    // while an action runs. A tap on the card itself is not blocked here.
    _print->setEnabled(!data.busy);
    _split->setEnabled(!data.busy);
    _settle->setEnabled(!data.busy);
    if (accessibleName() != data.title)
        setAccessibleName(data.title);
}

QCheckBox *OrderCard::selectBox() const
{
    // isVisibleTo asks whether the box would show if the card did, so the answer is right even
    // before the card is on screen, when isVisible would be false. Null means that the bound order
    // has no box.
    return _select->isVisibleTo(this) ? _select : nullptr;
}

QToolButton *OrderCard::printButton() const
{
    // Null when the last bind had canPrint false; a button disabled by busy is still returned.
    return _print->isVisibleTo(this) ? _print : nullptr;
}

QToolButton *OrderCard::splitButton() const
{
    return _split->isVisibleTo(this) ? _split : nullptr;
}

QToolButton *OrderCard::settleButton() const
{
    // Null unless the bound order is open, as with the tick box and the split button.
    return _settle->isVisibleTo(this) ? _settle : nullptr;
}
