/*
 * Builds the filters form, fills it from the choices it is given and reads the choices back. The
 * constructor first settles those choices against the staff and delivery methods, then adds each
 * box through _addChoice(), fills it and only then selects its entry. Each entry carries the
 * stored value as its data, so filters() never depends on the translated texts. The first entry of
 * each box means "every", which the selection, clearChoices() and the reading all rely on.
 */
#include "order_filters_dialog.h"

#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"
#include "ui/widgets/field_keyboard.h"
#include "ui/widgets/fitted_scroll_area.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Selects the entry whose data equals the value. findData() answers -1 for a value the box does
// not hold, and the first entry is taken then, so the box always shows a choice once it has
// entries.
void select(QComboBox *box, const QVariant &value)
{
    const int index = box->findData(value);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace

OrderFiltersDialog::OrderFiltersDialog(QWidget *anchor, AppStrings strings, std::vector<StaffData> staff,
                                       Json deliveryMethods, OrderFilters current)
    : OverlayDialog(anchor), _strings(std::move(strings))
{
    setObjectName(u"order_filters_dialog"_s);
    setTitle(_strings.filters());
    setPanelMaximumWidth(panelWidth + 48);

    QList<qint64> staffIds;
    for (const StaffData &row : staff)
        staffIds << row.id;
    // The boxes below start from these settled choices, not from `current`, which is moved from
    // here. A deleted waiter's id, for example, has become 0 by now and selects the first entry.
    const OrderFilters start = OrderFilters::forDialog(std::move(current), staffIds, deliveryMethods);

    // The fields stand in a column of their own that scrolls when the window is short. It asks
    // for its whole width, and gives some up only where the keys beside it need the room.
    auto *column = new FittedScrollArea(panel());
    column->setObjectName(u"filters_column"_s);
    // Lets the scroll area resize the widget inside it, so the fields follow the width the column
    // really gets instead of being cut off with the horizontal bar switched off.
    column->setWidgetResizable(true);
    column->setFrameShape(QFrame::NoFrame);
    column->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    column->setMaximumWidth(panelWidth);
    KineticScroll::enable(column);
    auto *fields = new QWidget(column);
    // Must be set before the first _addChoice(), which adds to this layout and takes its parent
    // widget from it.
    _fields = new QVBoxLayout(fields);
    _fields->setContentsMargins(0, 0, 0, 0);
    _fields->setSpacing(contentLayout()->spacing());
    // An item of no height whose preferred width is panelWidth makes the column ask for 480
    // whatever the texts in it need; the Preferred policy still lets it shrink.
    _fields->addSpacerItem(new QSpacerItem(panelWidth, 0, QSizePolicy::Preferred, QSizePolicy::Fixed));
    // The widget gets its layout before this call, as QScrollArea requires. setWidget() also
    // switches on the widget's background filling, so switching it off has to come afterwards or
    // it would be undone.
    column->setWidget(fields);
    // The column lies on the panel itself.
    fields->setAutoFillBackground(false);
    column->viewport()->setAutoFillBackground(false);
    contentLayout()->addWidget(column);

    auto *searchRow = new QHBoxLayout();
    searchRow->addWidget(new IconView(Icon::Search, Theme::onSurfaceVariant(), Theme::iconSize, fields));
    _search = new QLineEdit(fields);
    _search->setObjectName(u"filters_search"_s);
    _search->setPlaceholderText(_strings.searchOrders());
    _search->setAccessibleName(_strings.searchOrders());
    _search->setText(start.search);
    _search->setMinimumHeight(Theme::minimumTouchTarget);
    // A touch till has no other keys: a tap on the field brings the dialog's own beside it.
    FieldKeyboard::attach(_search);
    searchRow->addWidget(_search, 1);
    _fields->addLayout(searchRow);

    _status = _addChoice(_strings.filterStatus(), u"filters_status"_s);
    _status->addItem(_strings.filterAll(), u"all"_s);
    _status->addItem(_strings.filterUnpaid(), u"unpaid"_s);
    _status->addItem(_strings.filterPaid(), u"paid"_s);
    select(_status, start.status);

    _mode = _addChoice(_strings.filterMode(), u"filters_mode"_s);
    _mode->addItem(_strings.filterAll(), u"all"_s);
    _mode->addItem(_strings.filterDineIn(), u"dine_in"_s);
    _mode->addItem(_strings.filterTakeaway(), u"takeaway"_s);
    _mode->addItem(_strings.filterDelivery(), u"delivery"_s);
    // The configured methods follow the fixed modes. An entry that is no object or has no text key
    // is left out, since its data is made from the key: the key "bike" gives the data
    // "method:bike", the form forDialog() checks.
    if (deliveryMethods.is_array()) {
        for (const Json &method : deliveryMethods) {
            if (!method.is_object())
                continue;
            const auto key = method.find("key");
            if (key == method.end() || !key->is_string())
                continue;
            // The explicit QString gives the QVariant a finished string even where + yields a
            // QStringBuilder expression.
            _mode->addItem(OrderFilters::methodName(method, _strings.languageCode()),
                           QString(u"method:"_s + fromStd(key->get<std::string>())));
        }
    }
    // Has to come after the loop: before it, a "method:" choice would not be in the box yet and
    // would fall back to the first entry.
    select(_mode, start.mode);

    _payment = _addChoice(_strings.filterPayment(), u"filters_payment"_s);
    _payment->addItem(_strings.filterAll(), u"all"_s);
    _payment->addItem(_strings.paymentCash(), u"cash"_s);
    _payment->addItem(_strings.paymentCard(), u"card"_s);
    _payment->addItem(_strings.paymentMixed(), u"mixed"_s);
    select(_payment, start.payment);

    _period = _addChoice(_strings.filterPeriod(), u"filters_period"_s);
    _period->addItem(_strings.filterAll(), u"all"_s);
    _period->addItem(_strings.filterToday(), u"today"_s);
    _period->addItem(_strings.filterWeek(), u"week"_s);
    select(_period, start.period);

    _waiter = _addChoice(_strings.filterWaiter(), u"filters_waiter"_s);
    // The entry for every waiter must stay first and carry 0, the value OrderFilters uses for it.
    // The others carry the row's id, so two waiters of the same name remain two separate choices.
    _waiter->addItem(_strings.filterAll(), qint64(0));
    for (const StaffData &row : staff)
        _waiter->addItem(row.name, row.id);
    select(_waiter, start.waiterId);

    QPushButton *clear = addActionButton(_strings.filterClear(), Buttons::Variant::Text, u"filters_clear"_s);
    // Clear is wired to a slot that only resets the fields, while the two buttons below are given
    // a dialog result, Rejected or Accepted.
    connect(clear, &QPushButton::clicked, this, &OrderFiltersDialog::clearChoices);
    addButton(_strings.cancel(), Buttons::Variant::Text, Rejected, u"filters_cancel"_s);
    addButton(_strings.applyFilters(), Buttons::Variant::Filled, Accepted, u"filters_apply"_s);
    // The keys are there from the start, as in every dialog with a field: opening them at the
    // first tap on the search widened the dialog and moved every field from under the finger.
    FieldKeyboard::open(_search);
}

// Adds a captioned, still empty box at the end of the column and returns it for the caller to
// fill. The object names derive from `name`: "filters_mode" also gives "filters_mode_frame" and
// "filters_mode_label". The caption is repeated as the box's accessible name, because the label is
// a separate widget.
QComboBox *OrderFiltersDialog::_addChoice(const QString &label, const QString &name)
{
    auto *frame = new QWidget(_fields->parentWidget());
    frame->setObjectName(name + u"_frame"_s);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    PlainLabel *caption = PlainLabel::create(label, frame, name + u"_label"_s);
    Theme::setTextRole(caption, Theme::TextRole::Detail);
    layout->addWidget(caption);
    auto *box = new QComboBox(frame);
    box->setObjectName(name);
    box->setAccessibleName(label);
    box->setMinimumHeight(Theme::minimumTouchTarget);
    layout->addWidget(box);
    _fields->addWidget(frame);
    return box;
}

OrderFilters OrderFiltersDialog::filters() const
{
    OrderFilters filters;
    // A box without a choice falls back to "every".
    const auto text = [](const QComboBox *box) {
        const QVariant data = box->currentData();
        return data.isValid() ? data.toString() : u"all"_s;
    };
    // These values are the entry data set in the constructor, such as "unpaid" or "method:bike",
    // and can be given back to the constructor as they are to open the dialog with the same
    // choices.
    filters.status = text(_status);
    filters.mode = text(_mode);
    filters.payment = text(_payment);
    filters.period = text(_period);
    const QVariant waiter = _waiter->currentData();
    filters.waiterId = waiter.isValid() ? waiter.toLongLong() : 0;
    filters.search = _search->text().trimmed();
    return filters;
}

// Index 0 is the "every" entry of all five boxes, so filters() then equals a default OrderFilters.
// A box added to the dialog has to join this list and keep such an entry first.
void OrderFiltersDialog::clearChoices()
{
    for (QComboBox *box : {_status, _mode, _payment, _period, _waiter})
        box->setCurrentIndex(0);
    _search->clear();
}

// The arguments other than the anchor are taken by value and so live in the coroutine's own frame,
// independent of the caller's objects, before they are moved into the dialog. The function passed
// along reads the choices from the dialog itself.
QCoro::Task<std::optional<OrderFilters>> showOrderFiltersDialog(QWidget *anchor, AppStrings strings,
                                                                std::vector<StaffData> staff,
                                                                Json deliveryMethods, OrderFilters current)
{
    co_return co_await acceptedAnswer(new OrderFiltersDialog(anchor, std::move(strings), std::move(staff),
                                                             std::move(deliveryMethods), std::move(current)),
                                      [](OrderFiltersDialog &shown) { return shown.filters(); });
}
