#include "ui/sales/cart_panel.h"

#include "ui/kit/divider.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/sales/cart_line_tile.h"
#include "ui/sales/cart_scroll_edge.h"
#include "ui/sales/clamped_text.h"
#include "ui/sales/fitting_button.h"
#include "ui/sales/schedule_planner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

FittingButton *fitted(QPushButton *button)
{
    return static_cast<FittingButton *>(button);
}

} // namespace

CartPanel::CartPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(u"sales_cart_panel"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);

    auto *headerRow = new QHBoxLayout();
    _header = PlainLabel::create(QString(), this, u"cart_header"_s);
    _header->setFont(Theme::font(Theme::rowTitleSize, 700));
    headerRow->addWidget(_header, 1);
    _headerDelivery = PlainLabel::create(QString(), this, u"cart_header_delivery"_s);
    _headerDelivery->setElideMode(Qt::ElideRight);
    headerRow->addWidget(_headerDelivery);
    column->addLayout(headerRow);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(u"cart_lines"_s);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KineticScroll::enable(_scroll);
    _linesBody = new QWidget(_scroll);
    _linesLayout = new QVBoxLayout(_linesBody);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    _linesLayout->setSpacing(0);
    _empty = PlainLabel::create(QString(), _linesBody, u"cart_empty"_s);
    _empty->setLogicalAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    _linesLayout->addWidget(_empty, 1);
    _linesLayout->addStretch(1);
    _scroll->setWidget(_linesBody);
    // A line cut by the list's edge must not pass for a whole one ending there.
    new CartScrollEdge(_scroll, CartScrollEdge::Side::Top);
    new CartScrollEdge(_scroll, CartScrollEdge::Side::Bottom);
    column->addWidget(_scroll, 1);

    _fulfillment = new QWidget(this);
    _fulfillment->setObjectName(u"cart_fulfillment"_s);
    auto *fulfillmentRow = new QHBoxLayout(_fulfillment);
    fulfillmentRow->setContentsMargins(0, 0, 0, 0);
    _fulfillmentIcon = new QLabel(_fulfillment);
    _fulfillmentIcon->setObjectName(u"cart_fulfillment_icon"_s);
    fulfillmentRow->addWidget(_fulfillmentIcon, 0, Qt::AlignTop);
    // Two lines at most, so a long address leaves the room to the cart's lines; the whole text is
    // the line's accessible name, and the delivery dialog shows the address whole.
    _fulfillmentText = new ClampedText(2, _fulfillment);
    _fulfillmentText->setObjectName(u"cart_fulfillment_text"_s);
    _fulfillmentText->setFont(Theme::font(Theme::detailSize));
    _fulfillmentText->setTextColor(Theme::onSurfaceVariant());
    fulfillmentRow->addWidget(_fulfillmentText, 1);
    column->addWidget(_fulfillment);

    column->addWidget(makeDivider(this));
    auto *totalRow = new QHBoxLayout();
    _totalLabel = PlainLabel::create(QString(), this, u"cart_total_label"_s);
    _totalLabel->setFont(Theme::font(Theme::rowTitleSize, 700));
    totalRow->addWidget(_totalLabel);
    totalRow->addStretch(1);
    _totalValue = PlainLabel::create(QString(), this, u"cart_total"_s);
    _totalValue->setFont(Theme::font(Theme::rowTitleSize, 700));
    totalRow->addWidget(_totalValue);
    column->addLayout(totalRow);

    _schedule = new FittingButton(this);
    Buttons::setVariant(_schedule, Buttons::Variant::Outlined);
    _schedule->setObjectName(u"cart_schedule"_s);
    _schedule->setIcon(iconFor(Icon::CalendarMonth, Theme::primary()));
    connect(_schedule, &QPushButton::clicked, this, &CartPanel::scheduleRequested);
    _send = new FittingButton(this);
    Buttons::setVariant(_send, Buttons::Variant::Outlined);
    _send->setObjectName(u"cart_send"_s);
    _send->setIcon(iconFor(Icon::Kitchen, Theme::primary()));
    fitted(_send)->setExtraStyle(u"QPushButton:enabled { background: #E8DEF8; }"_s);
    connect(_send, &QPushButton::clicked, this, &CartPanel::sendRequested);
    _hold = new FittingButton(this);
    Buttons::setVariant(_hold, Buttons::Variant::Outlined);
    _hold->setObjectName(u"cart_hold"_s);
    _hold->setIcon(iconFor(Icon::Pause, Theme::primary()));
    connect(_hold, &QPushButton::clicked, this, &CartPanel::holdRequested);
    _clear = new FittingButton(this);
    Buttons::setVariant(_clear, Buttons::Variant::Outlined);
    _clear->setObjectName(u"cart_clear"_s);
    _clear->setIcon(iconFor(Icon::Delete, Theme::primary()));
    connect(_clear, &QPushButton::clicked, this, &CartPanel::clearRequested);
    FittingButton::shareSize(fitted(_hold), fitted(_clear));
    for (QPushButton *button : {_schedule, _send, _hold, _clear})
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _actions = new QVBoxLayout();
    _actions->setSpacing(6);
    column->addLayout(_actions);
    auto *checkout = new FittingButton(this);
    _checkout = checkout;
    Buttons::setVariant(_checkout, Buttons::Variant::Filled);
    _checkout->setObjectName(u"cart_checkout"_s);
    _checkout->setIcon(iconFor(Icon::PointOfSale, Theme::onPrimary()));
    _checkout->setMinimumHeight(56);
    connect(_checkout, &QPushButton::clicked, this, &CartPanel::checkoutRequested);
    column->addWidget(_checkout);
    _arrangeActions();
}

CartPanel::~CartPanel() = default;

int CartPanel::tileCount() const
{
    return static_cast<int>(_tiles.size());
}

CartLineTile *CartPanel::tile(int index) const
{
    return index >= 0 && index < tileCount() ? _tiles[std::size_t(index)] : nullptr;
}

void CartPanel::_syncTiles(const CartState &cart, const SalesRules &rules)
{
    const int wanted = static_cast<int>(cart.lines.size());
    while (tileCount() > wanted) {
        delete _tiles.back();
        _tiles.pop_back();
    }
    while (tileCount() < wanted) {
        const int index = tileCount();
        auto *tile = new CartLineTile(_linesBody);
        connect(tile, &CartLineTile::plusClicked, this, [this, index] { Q_EMIT incrementRequested(index); });
        connect(tile, &CartLineTile::minusClicked, this, [this, index] { Q_EMIT decrementRequested(index); });
        _linesLayout->insertWidget(_linesLayout->count() - 1, tile);
        _tiles.push_back(tile);
    }
    // Amounts are formatted once per price and format, not once per line and redraw.
    const QString format = rules.currency() + u'|' + QString::number(rules.baseDecimals()) + u'|'
                           + rules.strings().languageCode();
    if (format != _priceFormat) {
        _priceFormat = format;
        _prices.clear();
    }
    for (int i = 0; i < wanted; ++i) {
        const CartLineModel &line = cart.lines.at(i);
        const qint64 cents = line.unitPriceCents.value_or(0);
        auto price = _prices.constFind(cents);
        if (price == _prices.constEnd())
            price = _prices.insert(cents, rules.money(cents));
        _tiles[std::size_t(i)]->setLine(line, *price, rules.strings());
    }
}

void CartPanel::setContent(const CartState &cart, const SalesRules &rules, bool busy, const QDateTime &now)
{
    const AppStrings &strings = rules.strings();
    _header->setText(strings.cart() + u" ("_s + QString::number(cart.itemCount()) + u')');
    _headerDelivery->setVisible(cart.deliveryMethodId.has_value());
    _headerDelivery->setText(cart.deliveryMethodName ? *cart.deliveryMethodName : strings.delivery());

    _empty->setText(strings.noItems());
    _empty->setVisible(cart.isEmpty());
    _syncTiles(cart, rules);

    // An empty cart has nothing to fulfil yet: its destination shows in the context bar.
    const QStringList lines = cart.isEmpty() ? QStringList() : rules.fulfillmentLines(cart);
    _fulfillment->setVisible(!lines.isEmpty());
    _fulfillmentText->setText(lines.join(u" · "_s));
    Icon icon = Icon::Person;
    switch (rules.fulfillmentIcon(cart)) {
    case SalesRules::FulfillmentIcon::Delivery:
        icon = Icon::DeliveryDining;
        break;
    case SalesRules::FulfillmentIcon::Shop:
        icon = Icon::Storefront;
        break;
    case SalesRules::FulfillmentIcon::Person:
        break;
    }
    _fulfillmentIcon->setPixmap(Icons::pixmap(icon, Theme::onSurfaceVariant(), 20, layoutDirection(),
                                              devicePixelRatioF()));

    _totalLabel->setText(strings.total());
    const QString total = rules.money(cart.totalCents());
    _totalValue->setText(total);

    const SalesRules::PanelState state = rules.panelState(cart, busy);
    _schedule->setVisible(state.scheduleShown);
    _schedule->setEnabled(state.scheduleEnabled);
    fitted(_schedule)->setFittedText(cart.scheduledAt ? u"Programmée : "_s + SchedulePlanner::formatSchedule(*cart.scheduledAt, now)
                                                      : u"Programmer la commande"_s);
    _send->setVisible(state.sendShown);
    _send->setEnabled(state.sendEnabled);
    fitted(_send)->setFittedText(strings.sendToPreparation());
    _hold->setVisible(state.holdShown);
    _hold->setEnabled(state.holdEnabled);
    fitted(_hold)->setFittedText(strings.holdShort());
    _clear->setEnabled(state.clearEnabled);
    fitted(_clear)->setFittedText(strings.clear());
    _checkout->setEnabled(state.checkoutEnabled);
    fitted(_checkout)->setFittedText(strings.checkout() + u" • "_s + total);
    _arrangeActions();
}

void CartPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _arrangeActions();
}

void CartPanel::_arrangeActions()
{
    // In the narrow column the buttons stand as one column, hold beside clear; where the panel is
    // wide (under the catalogue) they share fewer rows, leaving the height to the cart's lines.
    QList<QList<QPushButton *>> rows;
    const int room = contentsRect().width() - layout()->contentsMargins().left() - layout()->contentsMargins().right();
    const auto fits = [this, room](const QList<QPushButton *> &row) {
        int needed = -_actions->spacing();
        for (QPushButton *button : row)
            needed += button->isHidden() ? 0 : fitted(button)->fullWidth() + _actions->spacing();
        return needed <= room;
    };
    const QList<QList<QList<QPushButton *>>> candidates{
        {{_schedule, _send, _hold, _clear}},
        {{_schedule, _send}, {_hold, _clear}},
        {{_schedule}, {_send}, {_hold, _clear}},
    };
    for (const auto &candidate : candidates) {
        rows = candidate;
        if (std::all_of(candidate.cbegin(), candidate.cend(), fits))
            break;
    }
    // Buttons of a row share it in proportion to what their whole labels need.
    QList<int> widths;
    for (QPushButton *button : {_schedule, _send, _hold, _clear})
        widths << fitted(button)->fullWidth();
    if (rows == _rows && widths == _widths)
        return;
    _rows = rows;
    _widths = widths;
    while (QLayoutItem *item = _actions->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *inner = row->takeAt(0))
                delete inner;
        }
        delete item;
    }
    for (const QList<QPushButton *> &buttons : std::as_const(rows)) {
        auto *row = new QHBoxLayout();
        row->setSpacing(_actions->spacing());
        for (QPushButton *button : buttons)
            row->addWidget(button, fitted(button)->fullWidth());
        _actions->addLayout(row);
    }
}
