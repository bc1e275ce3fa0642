/*
 * Shows the lines of an order with a tick and step buttons, plus a table picker, and turns the
 * choice into a SplitRequest. The constructor builds a stack of two pages, starts watching the
 * tables and starts reading the lines; the second page appears once that reading ends. Every tick
 * or step changes _selection first and then builds the rows anew from it, so the row widgets keep
 * no state of their own. submit() stores the request and accepts, and ask() hands that stored
 * request to its caller.
 */
#include "split_order_dialog.h"
#include "ui/kit/waiting_page.h"

#include "core/detached.h"
#include "ui/kit/check_box.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/widgets/step_names.h"
#include "data/local/order_queries.h"
#include "data/local/catalogue_queries.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSplitDialog, "zanto.orders.split")

namespace {

// An icon-only step button; its accessible name (and tooltip) says what it does to which line.
QPushButton *stepButton(Icon icon, const QString &accessibleName, QWidget *parent, const QString &name)
{
    QPushButton *button = Buttons::outlined(QString(), parent, name);
    button->setIcon(iconFor(icon, Theme::primary()));
    button->setIconSize(QSize(24, 24));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    // A square touch target: the theme's side padding would make it 80 wide.
    button->setStyleSheet(u"padding: 0px;"_s);
    // Minimum and maximum become the same, so the row's layout can neither stretch nor squeeze the
    // button.
    button->setFixedSize(Theme::minimumTouchTarget, Theme::minimumTouchTarget);
    return button;
}

} // namespace

SplitOrderDialog::SplitOrderDialog(QWidget *anchor, ZantoDatabase &database, Order order, AppStrings strings,
                                   FormatMoney formatMoney)
    : OverlayDialog(anchor), _db(database), _order(std::move(order)), _strings(std::move(strings)),
      _formatMoney(std::move(formatMoney)), _selection(_order.tableId)
{
    setObjectName(u"split_order_dialog"_s);
    setTitle(_strings.splitTitle());
    setPanelMaximumWidth(boxSize + 48);

    auto *box = new QWidget(panel());
    box->setObjectName(u"split_box"_s);
    box->setFixedSize(boxSize, boxSize);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    _stack = new QStackedWidget(box);
    boxLayout->addWidget(_stack);

    // Added first, so it is page 0 and the one shown at the start; the content added below is page
    // 1, which _load() switches to.
    _stack->addWidget(buildWaitingPage(_stack, u"split_progress"_s));

    auto *content = new QWidget(_stack);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *hint = PlainLabel::create(_strings.splitHint(), content, u"split_hint"_s);
    hint->setWordWrap(true);
    Theme::setTextRole(hint, Theme::TextRole::Detail);
    column->addWidget(hint);
    column->addSpacing(8);
    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(u"split_lines"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KineticScroll::enable(scroll);
    // The list lies on the panel itself.
    scroll->viewport()->setAutoFillBackground(false);
    _linesBody = new QWidget(scroll);
    _lines = new QVBoxLayout(_linesBody);
    _lines->setContentsMargins(0, 0, 0, 0);
    _lines->setSpacing(0);
    scroll->setWidget(_linesBody);
    _linesBody->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    _tables = new QComboBox(content);
    _tables->setObjectName(u"split_table"_s);
    _tables->setPlaceholderText(_strings.chooseTable());
    _tables->setAccessibleName(_strings.chooseTable());
    _tables->setMinimumHeight(Theme::minimumTouchTarget);
    // activated comes only from a choice by the user, so the setCurrentIndex() call in
    // _fillTables() does not lead back here.
    connect(_tables, &QComboBox::activated, this, [this](int index) {
        const QVariant value = _tables->itemData(index);
        // The take-away entry carries an invalid QVariant and clears the table; the other entries
        // carry their table's id.
        _selection.setTableId(value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt);
        // Picking take-away would leave that entry showing, and the refill puts the hint back. The
        // argument is _tableRows itself, so the copy in _fillTables() is a self-assignment, which
        // leaves a vector as it is.
        _fillTables(_tableRows);
    });
    column->addWidget(_tables);
    _stack->addWidget(content);
    contentLayout()->addWidget(box);

    QPushButton *cancel = addButton(_strings.cancel(), Buttons::Variant::Text, Rejected, u"split_cancel"_s);
    cancel->setAccessibleName(_strings.cancel());
    QPushButton *move = addActionButton(_strings.splitMove(), Buttons::Variant::Filled, u"split_submit"_s);
    move->setAccessibleName(_strings.splitMove());
    connect(move, &QPushButton::clicked, this, &SplitOrderDialog::submit);

    // Offers the take-away entry before the watch has delivered any rows.
    _fillTables({});
    _tablesWatch = CatalogueQueries(_db).watchTables(
        [this](const std::vector<ZantoTable> &rows) { _fillTables(rows); },
        LogWarning(lcSplitDialog));
    // _load() works on _stack, _lines and _linesBody, so it starts only after they are built.
    runDetached(_load(), LogWarning(lcSplitDialog));
}

SplitOrderDialog::~SplitOrderDialog() = default;

QCoro::Task<> SplitOrderDialog::_load()
{
    // The dialog can be destroyed while the reading is awaited. After the co_await no member may
    // be touched before self has been checked, which is why the rows arrive in a local variable.
    QPointer<SplitOrderDialog> self(this);
    auto reading = OrderQueries::lines(_db, _order.clientUuid);
    std::vector<OrderItem> rows;
    try {
        rows = co_await std::move(reading);
    } catch (const std::exception &error) {
        if (self) {
            // The lines stay unknown: the dialog can only be cancelled.
            auto *failed = PlainLabel::create(_strings.actionFailed(), _linesBody, u"split_failed"_s);
            failed->setWordWrap(true);
            _lines->addWidget(failed);
            _stack->setCurrentIndex(1);
        }
        // Passed on even when the dialog is gone, so the handler given to runDetached() gets the
        // error. _loading stays true on this path, which keeps submit() from doing anything.
        throw;
    }
    if (!self)
        co_return;
    _selection.setItems(std::move(rows));
    // Cleared before loaded() is emitted, so a slot on that signal can already call submit().
    _loading = false;
    _renderLines();
    _stack->setCurrentIndex(1);
    Q_EMIT loaded();
}

void SplitOrderDialog::_renderLines()
{
    // This also runs inside a signal of a button or tick in one of these rows. deleteLater() keeps
    // the sender alive until its handler has returned; a plain delete would destroy it in the
    // middle of its own signal.
    while (QLayoutItem *item = _lines->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        // takeAt() hands the layout item over to the caller. The closing stretch is such an item
        // too, one without a widget.
        delete item;
    }
    for (const OrderItem &item : _selection.items())
        _renderLine(item);
    // Takes the spare height, so a few lines stay together at the top.
    _lines->addStretch(1);
}

void SplitOrderDialog::_renderLine(const OrderItem &item)
{
    // The handlers below capture this copy, not the reference to the item, which setItems() would
    // leave dangling.
    const qint64 id = item.id;
    const QString suffix = QString::number(id);
    const qint64 n = _selection.count(id);

    auto *row = new QWidget(_linesBody);
    row->setObjectName(u"split_line_"_s + suffix);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(4);

    const QString title = SplitSelection::title(item);
    auto *tick = new CheckBox(row);
    tick->setObjectName(u"split_tick_"_s + suffix);
    // Set before toggled is connected. Otherwise a row drawn with 2 of 5 units would report a
    // tick, raise the count to 5 and render the rows again in the middle of rendering them.
    tick->setChecked(n > 0);
    tick->setAccessibleName(title);
    connect(tick, &CheckBox::toggled, this, [this, id](bool on) {
        _selection.setTicked(id, on);
        _renderLines();
    });
    layout->addWidget(tick);

    auto *texts = new QVBoxLayout();
    texts->setSpacing(0);
    auto *name = PlainLabel::create(title, row, u"split_title_"_s + suffix);
    name->setElideMode(Qt::ElideRight);
    texts->addWidget(name);
    // A line without a price shows as 0 here, while the request passes the price on as absent.
    auto *price = PlainLabel::create(_formatMoney(item.unitPriceCents.value_or(0)), row, u"split_price_"_s + suffix);
    Theme::setTextRole(price, Theme::TextRole::Detail);
    texts->addWidget(price);
    layout->addLayout(texts, 1);

    const StepNames steps = StepNames::of(_strings.languageCode());
    QPushButton *minus = stepButton(Icon::Remove, steps.less + u", "_s + title, row, u"split_minus_"_s + suffix);
    minus->setEnabled(_selection.canDecrease(id));
    connect(minus, &QPushButton::clicked, this, [this, id] {
        _selection.decrease(id);
        _renderLines();
    });
    layout->addWidget(minus);
    // The left-to-right mark keeps "n / quantity" in that order in a right-to-left screen.
    auto *count = PlainLabel::create(QChar(0x200E) + QString::number(n) + u" / "_s + QString::number(item.quantity), row,
                                     u"split_count_"_s + suffix);
    count->setWordWrap(false);
    count->setAlignment(Qt::AlignCenter);
    layout->addWidget(count);
    QPushButton *plus = stepButton(Icon::Add, steps.more + u", "_s + title, row, u"split_plus_"_s + suffix);
    // For a quantity of 3, plus is off at 3 and minus is off at 0; both are decided anew with each
    // rendering.
    plus->setEnabled(_selection.canIncrease(id));
    connect(plus, &QPushButton::clicked, this, [this, id] {
        _selection.increase(id);
        _renderLines();
    });
    layout->addWidget(plus);
    _lines->addWidget(row);
}

void SplitOrderDialog::_fillTables(const std::vector<ZantoTable> &tables)
{
    _tableRows = tables;
    // Clearing and refilling moves the current index several times; nobody outside should hear of
    // these steps.
    const QSignalBlocker quiet(_tables);
    _tables->clear();
    _tables->addItem(_strings.takeAway(), QVariant());
    for (const ZantoTable &table : tables)
        _tables->addItem(table.name, QVariant::fromValue(table.id));
    // Only a listed table shows as the choice; the take-away entry and a table that has left the
    // list leave the hint in its place while the chosen value stays.
    const std::optional<qint64> chosen = _selection.tableId();
    // findData() gives -1 for an id that is not listed, and -1 shows the hint. With tables 3 and 4
    // listed and 4 chosen the index is 2, as take-away holds index 0.
    _tables->setCurrentIndex(chosen ? _tables->findData(QVariant::fromValue(*chosen)) : -1);
}

void SplitOrderDialog::submit()
{
    // Until the lines are there the selection is empty, and the message below would wrongly ask
    // for a line.
    if (_loading)
        return;
    std::optional<SplitRequest> request = _selection.request();
    if (!request) {
        if (SnackBarMessenger *messenger = SnackBarMessenger::of(this))
            messenger->showSnackBar(_strings.splitNeedOne());
        return;
    }
    // Stored before accept(), because ask() reads it from the dialog once that has been accepted.
    _request = std::move(request);
    accept();
}

QCoro::Task<std::optional<SplitRequest>> SplitOrderDialog::ask(QWidget *anchor, ZantoDatabase &database, Order order,
                                                               AppStrings strings, FormatMoney formatMoney)
{
    const auto request = co_await acceptedAnswer(
        new SplitOrderDialog(anchor, database, std::move(order), std::move(strings), std::move(formatMoney)),
        [](SplitOrderDialog &shown) { return shown.request(); });
    // The answer is an optional around the dialog's own optional request. A missing outer value
    // and an empty inner one both come back as nothing.
    co_return request.value_or(std::nullopt);
}
