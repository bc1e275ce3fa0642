/*
 * Builds the cart column and keeps it in step with the state it is given. setContent is the way
 * in: it hands the lines to the model, whose view calls back create, bind and unbind for tiles,
 * then words the rest into a Frame and writes it out when it differs from the last one shown. Taps
 * leave as signals, and the panel waits for the next setContent to show their effect.
 * _arrangeActions regroups the four secondary buttons and needs their texts and visibility set
 * first.
 */
#include "ui/sales/cart_panel.h"

#include "ui/kit/divider.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/sales/cart_line_tile.h"
#include "ui/sales/cart_scroll_edge.h"
#include "ui/kit/clamped_text.h"
#include "ui/sales/fitting_button.h"
#include "till/schedule_planner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QEvent>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The cast is unchecked: it holds because the constructor makes all five buttons as FittingButton
// and keeps them as QPushButton pointers. Passing a button of another class would be undefined
// behaviour.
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

    _linesArea = new QStackedWidget(this);
    _lines = new WidgetListView(_linesArea);
    _lines->setObjectName(u"cart_lines"_s);
    _lines->widget()->setObjectName(u"cart_lines_body"_s);
    _lines->setListMargins(QMargins(0, 0, 0, 0));
    _lines->setRowSpacing(0);
    // The view works on the panel's own _model through a pointer, so the model has to outlive the
    // view; the destructor sees to that.
    _lines->setModel(&_model, CartLineListModel::KeyRole, CartLineListModel::KindRole);
    _lines->setDelegate(this);
    // A line cut by the list's edge must not pass for a whole one ending there.
    new CartScrollEdge(_lines, CartScrollEdge::Side::Top);
    new CartScrollEdge(_lines, CartScrollEdge::Side::Bottom);
    _linesArea->addWidget(_lines);
    _empty = PlainLabel::create(QString(), _linesArea, u"cart_empty"_s);
    _empty->setLogicalAlignment(Qt::AlignCenter);
    _empty->setWordWrap(true);
    _linesArea->addWidget(_empty);
    _linesArea->setCurrentWidget(_empty);
    column->addWidget(_linesArea, 1);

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
    // Ignored drops the label's width from the layout's reckoning, so a long text cannot force the
    // panel wider; a button takes the share of its row that _arrangeActions gives it.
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
    // Last, since it needs the panel's layout, _actions and all four buttons in place.
    _arrangeActions();
}

// C++ destroys the members, then the delegate base, then QWidget, which deletes the children. Left
// to that order, the view would outlive its model and delegate. Deleting it here also takes it off
// its parent, so it is not deleted twice.
CartPanel::~CartPanel()
{
    // The view's tiles go before the model and the delegate they were made by.
    delete _lines;
}

// Wires the tile's two buttons once. The view moves tiles to other rows, so the handlers remember
// no row and ask the tile for its key at the moment of the tap.
QWidget *CartPanel::create(int, QWidget *parent)
{
    auto *tile = new CartLineTile(parent);
    // A line is asked for by its key: its place in the cart is the one it has now.
    connect(tile, &CartLineTile::plusClicked, this, [this, tile] {
        // With three lines, a tile bound at index 2 sends 1 once the first line is removed. A key
        // that has left the cart gives a negative index and the tap is dropped.
        if (const int index = _model.indexOf(tile->key()); index >= 0)
            Q_EMIT incrementRequested(index);
    });
    connect(tile, &CartLineTile::minusClicked, this, [this, tile] {
        if (const int index = _model.indexOf(tile->key()); index >= 0)
            Q_EMIT decrementRequested(index);
    });
    return tile;
}

// The cast relies on create making nothing but CartLineTile. The row is read from _model by
// number, so index must be a current one.
void CartPanel::bind(QWidget *widget, const QModelIndex &index)
{
    static_cast<CartLineTile *>(widget)->bind(_model.row(index.row()));
}

void CartPanel::unbind(QWidget *widget)
{
    static_cast<CartLineTile *>(widget)->unbind();
}

CartLineTile *CartPanel::tile(int index)
{
    if (index < 0 || index >= lineCount())
        return nullptr;
    return qobject_cast<CartLineTile *>(_lines->scrollTo(_model.row(index).key));
}

QList<CartLineTile *> CartPanel::builtTiles() const
{
    // The lines as the model has them now, not as the last pass left them.
    _lines->updateNow();
    QList<CartLineTile *> tiles;
    for (QWidget *widget : _lines->builtWidgets()) {
        if (auto *tile = qobject_cast<CartLineTile *>(widget))
            tiles << tile;
    }
    return tiles;
}

// Works from its arguments alone, so two equal frames need no redraw. The strings come from rules,
// so new wording gives a different frame.
CartPanel::Frame CartPanel::_frameOf(const CartState &cart, const SalesRules &rules, bool busy, const QDateTime &now)
{
    const AppStrings &strings = rules.strings();
    Frame frame;
    frame.header = strings.cart() + u" ("_s + QString::number(cart.itemCount()) + u')';
    frame.deliveryShown = cart.delivery.deliveryMethodId.has_value();
    // The method's id decides whether the label shows; its name only supplies the text, with the
    // general word for delivery when there is none.
    frame.delivery = cart.delivery.deliveryMethodName ? *cart.delivery.deliveryMethodName : strings.delivery();
    frame.empty = strings.noItems();
    // An empty cart has nothing to fulfil yet: its destination shows in the context bar.
    if (!cart.isEmpty())
        frame.fulfillment = rules.fulfillmentLines(cart).join(u" · "_s);
    frame.icon = rules.fulfillmentIcon(cart);
    frame.totalLabel = strings.total();
    frame.total = rules.money(cart.totalCents());
    frame.state = rules.panelState(cart, busy);
    frame.schedule = cart.scheduledAt ? u"Programmée : "_s + SchedulePlanner::formatSchedule(*cart.scheduledAt, now)
                                      : u"Programmer la commande"_s;
    frame.send = strings.sendToPreparation();
    frame.hold = strings.holdShort();
    frame.clear = strings.clear();
    // The amount is repeated on the button, so frame.total has to be filled before this.
    frame.checkout = strings.checkout() + u" • "_s + frame.total;
    return frame;
}

// The model is updated before the frames are compared: a line can change while the header and
// totals stay the same, and the early return below would otherwise skip it.
void CartPanel::setContent(const CartState &cart, const SalesRules &rules, bool busy, const QDateTime &now)
{
    _model.update(cart.lines, rules);
    QWidget *page = _model.rowCount() > 0 ? static_cast<QWidget *>(_lines) : _empty;
    if (_linesArea->currentWidget() != page)
        _linesArea->setCurrentWidget(page);
    Frame frame = _frameOf(cart, rules, busy, now);
    // _frameShown covers the first call, when _shown is still a default Frame that no widget has
    // been given.
    if (_frameShown && frame == _shown)
        return;
    // Compared before _shown is overwritten and frame is moved from.
    const bool iconChanged = !_frameShown || frame.icon != _shown.icon;
    _frameShown = true;
    _shown = std::move(frame);
    _showFrame(_shown);
    if (iconChanged)
        _showFulfillmentIcon();
}

void CartPanel::_showFrame(const Frame &frame)
{
    _header->setText(frame.header);
    _headerDelivery->setVisible(frame.deliveryShown);
    _headerDelivery->setText(frame.delivery);
    _empty->setText(frame.empty);
    _fulfillment->setVisible(!frame.fulfillment.isEmpty());
    _fulfillmentText->setText(frame.fulfillment);
    _totalLabel->setText(frame.totalLabel);
    _totalValue->setText(frame.total);

    const SalesRules::PanelState &state = frame.state;
    _schedule->setVisible(state.scheduleShown);
    _schedule->setEnabled(state.scheduleEnabled);
    fitted(_schedule)->setFittedText(frame.schedule);
    _send->setVisible(state.sendShown);
    _send->setEnabled(state.sendEnabled);
    fitted(_send)->setFittedText(frame.send);
    _hold->setVisible(state.holdShown);
    _hold->setEnabled(state.holdEnabled);
    fitted(_hold)->setFittedText(frame.hold);
    _clear->setEnabled(state.clearEnabled);
    fitted(_clear)->setFittedText(frame.clear);
    _checkout->setEnabled(state.checkoutEnabled);
    fitted(_checkout)->setFittedText(frame.checkout);
    // After the texts and visibility, because the arrangement measures the buttons that are not
    // hidden.
    _arrangeActions();
}

void CartPanel::_showFulfillmentIcon()
{
    Icon icon = Icon::Person;
    switch (_shown.icon) {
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
}

// The pixmap was made for one layout direction, so a switch between left-to-right and
// right-to-left needs a new one. Before the first frame there is no icon to redo.
void CartPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange && _frameShown)
        _showFulfillmentIcon();
}

void CartPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _arrangeActions();
}

// Tries the candidates from one row to three and keeps the first whose rows all fit. When none
// fits, the last one stands, as rows is set before the test.
void CartPanel::_arrangeActions()
{
    // In the narrow column the buttons stand as one column, hold beside clear; where the panel is
    // wide (under the catalogue) they share fewer rows, leaving the height to the cart's lines.
    QList<QList<QPushButton *>> rows;
    const int room = contentsRect().width() - layout()->contentsMargins().left() - layout()->contentsMargins().right();
    const auto fits = [this, room](const QList<QPushButton *> &row) {
        // Starting one spacing below zero cancels the gap counted after the last button: widths
        // 100 and 120 with spacing 6 give -6 + 106 + 126 = 226. isHidden is asked rather than
        // isVisible, which is false for the buttons while the panel itself is not on screen.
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
    // A resize that changes neither leaves the layout alone. Visibility is not compared here,
    // since a box layout passes over hidden widgets.
    if (rows == _rows && widths == _widths)
        return;
    _rows = rows;
    _widths = widths;
    // Deleting a layout item leaves its widget alive, so the buttons stay children of the panel
    // and can go into new rows. The row layout is itself the item.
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
        // The full width serves as stretch factor: with 150 pixels to share, buttons needing 100
        // and 200 get about 50 and 100.
        for (QPushButton *button : buttons)
            row->addWidget(button, fitted(button)->fullWidth());
        _actions->addLayout(row);
    }
}
