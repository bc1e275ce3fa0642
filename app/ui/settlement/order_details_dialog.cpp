/*
 * Shows one order with its lines and offers the actions that the staff member, the configuration
 * and the caller allow. The dialog opens on a waiting page while _load reads the lines, option
 * names and preparation state through _read; the content is then built and the stack switched. The
 * buttons are created once, and _renderActions places them anew from offer() after each load,
 * staff or configuration change and step of a send. _details is the shared state: while it is
 * empty, the dialog counts as not loaded and sending to preparation is not offered.
 */
#include "order_details_dialog.h"
#include "ui/kit/divider.h"
#include "ui/kit/waiting_page.h"

#include "core/detached.h"
#include "core/money.h"
#include "data/local/row_statuses.h"
#include "data/local/settings_repository.h"
#include "printing/print_service.h"
#include "printing/ticket_reference.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/kit/money_text.h"
#include "data/local/order_queries.h"
#include "data/local/lines_and_total.h"
#include "data/local/catalogue_queries.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcOrderDetails, "zanto.orders.details")

namespace {

// Shared by the quantity label's fixed width and the indent of options and comments, so a change
// moves both together.
constexpr int kIndent = 30;

constexpr LogWarning logOrderDetailsFailure(lcOrderDetails);

// Under its line, past the quantity column, on the leading side in either direction.
void addIndented(QVBoxLayout *column, QWidget *widget)
{
    // Created without a parent; addLayout hands it to the column, so it goes when _renderContent
    // deletes the body's layout.
    auto *row = new QHBoxLayout();
    row->setSpacing(0);
    row->addSpacing(kIndent);
    row->addWidget(widget, 1);
    column->addLayout(row);
}


} // namespace

// The order is taken by value and not read again here: its total, note and paid state stay as they
// were at opening, while the lines are read by _load.
ZantoOrderDetailsDialog::ZantoOrderDetailsDialog(QWidget *anchor, ServiceContainer &services, Order order,
                                                 AppStrings strings, QString currency, QString label, Actions actions)
    : OverlayDialog(anchor), _services(services), _order(std::move(order)), _strings(std::move(strings)),
      _currency(std::move(currency)), _label(std::move(label)), _actions(std::move(actions))
{
    setObjectName(u"order_details_dialog"_s);
    setTitle(_strings.orderDetails());

    const QSize screen = window() ? window()->size() : QSize(1366, 768);
    // For a 1366 by 768 window this gives a 460 by 460 box, and the panel limit becomes the larger
    // of 508 and 560, so 560.
    const QSize size = OrderDetailsRules::contentSize(screen);
    // The panel may be wider than the content, so two action buttons fit side by side.
    setPanelMaximumWidth(qMax(size.width() + 48, 560));
    _box = new QWidget(panel());
    _box->setObjectName(u"details_box"_s);
    // A fixed size keeps the dialog from jumping when the waiting page gives way to the lines.
    _box->setFixedSize(size);
    auto *boxLayout = new QVBoxLayout(_box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(_box);
    boxLayout->addWidget(_stack);

    _stack->addWidget(buildWaitingPage(_stack, u"details_progress"_s));

    auto *scroll = new QScrollArea(_stack);
    scroll->setObjectName(u"details_scroll"_s);
    // Lets the body follow the viewport's width, so long names wrap; with the horizontal bar off,
    // there is no way to scroll sideways to them.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KineticScroll::enable(scroll);
    // The list lies on the panel itself.
    scroll->viewport()->setAutoFillBackground(false);
    _body = new QWidget(scroll);
    scroll->setWidget(_body);
    // Must follow setWidget, which switches the background fill on for the widget it receives.
    _body->setAutoFillBackground(false);
    _stack->addWidget(scroll);
    contentLayout()->addWidget(_box, 0, Qt::AlignHCenter);

    // Five actions do not fit one row of a 460-pixel panel: they wrap, two to a row, in order.
    auto *actionArea = new QWidget(panel());
    actionArea->setObjectName(u"details_actions"_s);
    _actionGrid = new QGridLayout(actionArea);
    _actionGrid->setContentsMargins(0, 0, 0, 0);
    _actionGrid->setSpacing(8);
    contentLayout()->addWidget(actionArea);

    _busyIndicator = new QProgressBar(actionArea);
    _busyIndicator->setObjectName(u"details_busy"_s);
    // The empty range makes this a busy indicator without a percentage.
    _busyIndicator->setRange(0, 0);
    _busyIndicator->setTextVisible(false);
    _busyIndicator->setFixedSize(18, 18);
    _close = Buttons::text(_strings.close(), actionArea, u"details_close"_s);
    connect(_close, &QPushButton::clicked, this, [this] { done(Rejected); });
    _checkout = Buttons::filled(_strings.checkout(), actionArea, u"details_checkout"_s);
    _checkout->setIcon(iconFor(Icon::PointOfSale, Theme::onPrimary()));
    connect(_checkout, &QPushButton::clicked, this, [this] { _runAndClose(_actions.onCheckout); });
    _printNow = Buttons::outlined(_strings.printNow(), actionArea, u"details_print_now"_s);
    _printNow->setIcon(iconFor(Icon::Print, Theme::primary()));
    connect(_printNow, &QPushButton::clicked, this, [this] { _runAndClose(_actions.onPrintReceipt); });
    _printLabels = Buttons::outlined(_strings.printLabels(), actionArea, u"details_print_labels"_s);
    _printLabels->setIcon(iconFor(Icon::Receipt, Theme::primary()));
    connect(_printLabels, &QPushButton::clicked, this, [this] { _runAndClose(_actions.onPrintLabels); });
    _sendToPreparation = Buttons::outlined(_strings.sendToPreparation(), actionArea, u"details_send_to_preparation"_s);
    _sendToPreparation->setIcon(iconFor(Icon::Kitchen, Theme::primary()));
    // Unlike the three actions handed in by the caller, this one keeps the dialog open and reports
    // its result in place.
    connect(_sendToPreparation, &QPushButton::clicked, this,
            [this] { runDetached(sendToPreparation(), logOrderDetailsFailure); });
    for (QPushButton *button : {_close, _checkout, _printNow, _printLabels, _sendToPreparation})
        button->setAccessibleName(button->text());

    // offer() reads the staff and configuration state afresh on each call, so a redraw is enough
    // to add or withdraw buttons while the dialog is open.
    connect(&_services.staff(), &StaffController::changed, this, &ZantoOrderDetailsDialog::_renderActions);
    connect(&_services.terminalConfig(), &TerminalConfigController::changed, this,
            &ZantoOrderDetailsDialog::_renderActions);
    // Draws the buttons before anything is loaded, so the order can be closed, paid or printed
    // while the lines are still being read.
    _renderActions();
    runDetached(_load(), logOrderDetailsFailure);
}

ZantoOrderDetailsDialog::~ZantoOrderDetailsDialog() = default;

// Static, and with the uuid passed by value, so that it touches nothing of the dialog after a wait
// and can run to its end when the dialog is closed meanwhile.
QCoro::Task<OrderDetailsData> ZantoOrderDetailsDialog::_read(ServiceContainer &services, QString orderUuid)
{
    ZantoDatabase &db = services.database();
    OrderDetailsData data;
    OrderQueries::ShownLines shown = co_await OrderQueries::shownLines(db, orderUuid);
    data.items = std::move(shown.lines);
    data.linesWarned = shown.warned;
    // Gathers the distinct ids of all lines so that one query fetches the names: lines with
    // options 3, 5 and 5, 8 ask for 3, 5, 8.
    QList<qint64> ids;
    for (const OrderItem &item : data.items) {
        for (qint64 id : OrderDetailsRules::optionIds(item.optionIdsJson)) {
            if (!ids.contains(id))
                ids << id;
        }
    }
    // An order without options skips the catalogue query.
    if (!ids.isEmpty()) {
        for (const ItemOption &row : co_await CatalogueQueries(db).options(ids))
            data.optionNames.insert(row.id, row.name);
    }
    data.preparationPrintMode = co_await services.settings().preparationPrintMode();
    data.preparationQueued = co_await services.printService().preparationAlreadyQueued(orderUuid);
    co_return data;
}

QCoro::Task<> ZantoOrderDetailsDialog::_load()
{
    // The dialog can be destroyed while the read waits; the pointer then turns null and no member
    // may be touched.
    QPointer<ZantoOrderDetailsDialog> self(this);
    OrderDetailsData data = co_await _read(_services, _order.clientUuid);
    if (!self)
        co_return;
    // Stored before both redraws: _renderContent dereferences it without a check, and offer()
    // takes the preparation state from it. The stack is switched last, when the lines are in
    // place.
    _details = std::move(data);
    _renderContent();
    _renderActions();
    _stack->setCurrentIndex(1);
    Q_EMIT loaded();
}

void ZantoOrderDetailsDialog::_renderContent()
{
    // A widget holds one layout at a time, so the old one must go before the new column is
    // installed. Deleting it removes the nested rows but not the labels, which belong to _body.
    delete _body->layout();
    // Runs before new labels are created, so only those of the previous load are caught. Direct
    // children are enough, since each takes its own children with it.
    for (QWidget *child : _body->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->deleteLater();
    auto *column = new QVBoxLayout(_body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(6);

    auto *reference = PlainLabel::create(ticketReferencePair(_order.localNumber, _order.serverNumber), _body,
                                         u"details_reference"_s);
    reference->setFont(Theme::font(20, QFont::ExtraBold));
    column->addWidget(reference);
    const QString state = RowStatus::isPaid(_order) ? _strings.filterPaid() : _strings.filterUnpaid();
    auto *summary = PlainLabel::create(_label + u" · "_s + moneyText(_order.totalCents, _currency) + u" · "_s + state,
                                       _body, u"details_summary"_s);
    summary->setWordWrap(true);
    column->addWidget(summary);
    column->addWidget(divider(_body));

    int index = 0;
    for (const OrderItem &item : _details->items) {
        // Numbers the object names by line from 0, so the second line's name is details_name_1.
        // The options of one line share a single object name.
        const QString suffix = QString::number(index++);
        auto *row = new QHBoxLayout();
        row->setSpacing(4);
        auto *quantity = PlainLabel::create(QString::number(item.quantity) + u"×"_s, _body, u"details_quantity_"_s + suffix);
        quantity->setFixedWidth(kIndent);
        QFont bold = quantity->font();
        bold.setBold(true);
        quantity->setFont(bold);
        row->addWidget(quantity);
        auto *name = PlainLabel::create(item.name, _body, u"details_name_"_s + suffix);
        name->setWordWrap(true);
        row->addWidget(name, 1);
        row->addWidget(PlainLabel::create(moneyText(OrderDetailsRules::lineAmount(item), _currency), _body,
                                          u"details_amount_"_s + suffix));
        column->addLayout(row);
        for (qint64 id : OrderDetailsRules::optionIds(item.optionIdsJson)) {
            // An id without a loaded name gives an empty string and is left out, with no
            // placeholder.
            const QString optionName = _details->optionNames.value(id);
            if (optionName.isEmpty())
                continue;
            auto *option = PlainLabel::create(optionName, _body, u"details_option_"_s + suffix);
            Theme::setTextRole(option, Theme::TextRole::Detail);
            option->setWordWrap(true);
            addIndented(column, option);
        }
        // A missing comment and one made of spaces both end up empty here and add no row.
        const QString comment = item.comment.value_or(QString()).trimmed();
        if (!comment.isEmpty()) {
            auto *text = PlainLabel::create(comment, _body, u"details_comment_"_s + suffix);
            QFont italic = Theme::font(15);
            italic.setItalic(true);
            text->setFont(italic);
            text->setWordWrap(true);
            addIndented(column, text);
        }
    }
    // Decided from the lines read, under the order as it then stood and under the total shown.
    if (_details->linesWarned || LinesAndTotal::warned(_order, _details->items)) {
        column->addWidget(divider(_body));
        auto *warning = PlainLabel::create(_strings.orderLinesDamaged(), _body, u"details_lines_damaged"_s);
        warning->setWordWrap(true);
        column->addWidget(warning);
    }
    const QString note = _order.note.value_or(QString()).trimmed();
    if (!note.isEmpty()) {
        column->addWidget(divider(_body));
        auto *text = PlainLabel::create(_strings.noteLabel() + u": "_s + note, _body, u"details_note"_s);
        text->setWordWrap(true);
        column->addWidget(text);
    }
    // Takes up the spare height, so a short order stays at the top of the box.
    column->addStretch(1);
}

OrderDetailsOffer ZantoOrderDetailsDialog::offer() const
{
    OrderDetailsInputs inputs;
    inputs.hasCheckout = static_cast<bool>(_actions.onCheckout);
    inputs.hasPrintReceipt = static_cast<bool>(_actions.onPrintReceipt);
    inputs.hasPrintLabels = static_cast<bool>(_actions.onPrintLabels);
    inputs.showSendToPreparation = _actions.showSendToPreparation;
    inputs.loaded = _details.has_value();
    // Without details the preparation fields are left unset; loaded is then false, which alone
    // rules out sending.
    if (_details) {
        inputs.preparationPrintMode = _details->preparationPrintMode;
        inputs.preparationQueued = _details->preparationQueued;
    }
    return OrderDetailsRules::offer(_services.staff().state(), _services.terminalConfig().state(), _order, inputs);
}

void ZantoOrderDetailsDialog::_renderActions()
{
    const OrderDetailsOffer shown = offer();
    // takeAt hands over the layout item, not the widget, so deleting it empties the grid while the
    // buttons live on to be placed again.
    while (QLayoutItem *item = _actionGrid->takeAt(0))
        delete item;
    // The order of the entries is the order on screen.
    const std::pair<QWidget *, bool> entries[] = {
        {_busyIndicator, _busy},
        {_close, true},
        {_checkout, shown.checkout},
        {_printNow, shown.printNow},
        {_printLabels, shown.printLabels},
        {_sendToPreparation, shown.sendToPreparation},
    };
    int placed = 0;
    for (const auto &[widget, visible] : entries) {
        widget->setVisible(visible);
        if (!visible)
            continue;
        // The indicator has column 0 to itself and is not counted, so the buttons keep their cells
        // when it appears.
        if (widget == _busyIndicator) {
            _actionGrid->addWidget(widget, 0, 0, Qt::AlignCenter);
            continue;
        }
        // Hidden buttons leave no gap. With close, print now and send visible, placed runs 0, 1, 2
        // and the cells are row 0 column 1, row 0 column 2 and row 1 column 1.
        _actionGrid->addWidget(widget, placed / 2, 1 + placed % 2);
        ++placed;
    }
    _actionGrid->setColumnStretch(1, 1);
    _actionGrid->setColumnStretch(2, 1);
    // Only sending is blocked while a send runs; the other buttons stay usable.
    _sendToPreparation->setEnabled(!_busy);
}

void ZantoOrderDetailsDialog::_runAndClose(const std::function<void()> &action)
{
    // The dialog goes first: the action may open a screen or a dialog of its own.
    const std::function<void()> run = action;
    // The parameter refers to a member of this dialog, so it is copied before closing and only the
    // copy is used afterwards. An empty action just closes the dialog.
    done(Accepted);
    if (run)
        run();
}

QCoro::Task<> ZantoOrderDetailsDialog::sendToPreparation()
{
    // A second call during a send ends at once, without a print or a sendFinished signal.
    if (_busy)
        co_return;
    // Set before the first wait, so that a second tap meets the guard above.
    _busy = true;
    _renderActions();
    QPointer<ZantoOrderDetailsDialog> self(this);
    // Stays false when printing throws, so an exception and a false result lead to the same
    // failure message.
    bool printed = false;
    try {
        printed = co_await _services.printService().printPreparation(_order.clientUuid, true);
    } catch (const std::exception &error) {
        logOrderDetailsFailure(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    _busy = false;
    if (printed) {
        // The ticket is out or queued: the details are read again before the button can come back.
        _details.reset();
        // With the details gone, offer() reports not loaded and the send button disappears; _load
        // brings the content back and decides from a fresh queue state whether the button returns.
        _stack->setCurrentIndex(0);
        runDetached(_load(), logOrderDetailsFailure);
    }
    // Needed on failure too, where no load follows: it removes the indicator and enables the
    // button for another try.
    _renderActions();
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
        messenger->showSnackBar(printed ? _strings.printSent() : _strings.printFailed());
    Q_EMIT sendFinished(printed);
}

// The arguments are taken by value because a coroutine can outlive the caller's own variables.
// Without a context it completes at once and no action runs.
QCoro::Task<> showZantoOrderDetailsDialog(QWidget *context, ServiceContainer &services, Order order,
                                          AppStrings strings, QString currency, QString label,
                                          std::function<void()> onCheckout,
                                          std::function<void()> onPrintReceipt,
                                          std::function<void()> onPrintLabels, bool showSendToPreparation)
{
    if (!context)
        co_return;
    // Filled by position, and the three callbacks share one type, so reordering the members of
    // Actions would swap buttons without a compile error.
    ZantoOrderDetailsDialog::Actions actions{std::move(onCheckout), std::move(onPrintReceipt),
                                             std::move(onPrintLabels), showSendToPreparation};
    auto *dialog = new ZantoOrderDetailsDialog(context, services, std::move(order), std::move(strings),
                                               std::move(currency), std::move(label), std::move(actions));
    co_await showOverlay(dialog);
}
