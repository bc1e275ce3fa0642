/*
 * Lists take-away and the tables as buttons and answers with the one tapped. The constructor fills
 * the list once without tables and then starts a watch whose rows replace the whole list each time
 * they arrive. A tap goes through choose(), which stores the id and accepts; ask() wraps the
 * dialog in a request for the prompter and reads the stored choice from it.
 */
#include "table_pick_dialog.h"

#include "core/detached.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/prompter.h"
#include "ui/kit/theme.h"
#include "data/local/catalogue_queries.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcTablePick, "zanto.orders.table_pick")

TablePickDialog::TablePickDialog(QWidget *anchor, ZantoDatabase &database, AppStrings strings)
    : OverlayDialog(anchor), _strings(std::move(strings))
{
    setObjectName(u"table_pick_dialog"_s);
    setTitle(_strings.chooseTable());
    // Leaves 48 beyond the list's fixed width, so the panel can grow to 408.
    setPanelMaximumWidth(boxWidth + 48);

    auto *scroll = new QScrollArea(panel());
    scroll->setObjectName(u"table_pick_list"_s);
    scroll->setFixedSize(boxWidth, boxHeight);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    KineticScroll::enable(scroll);
    // The list lies on the panel itself.
    scroll->viewport()->setAutoFillBackground(false);
    _body = new QWidget(scroll);
    _rows = new QVBoxLayout(_body);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    scroll->setWidget(_body);
    _body->setAutoFillBackground(false);
    contentLayout()->addWidget(scroll);

    addButton(_strings.cancel(), Buttons::Variant::Text, Rejected, u"table_pick_cancel"_s)
        ->setAccessibleName(_strings.cancel());

    // Take-away can be picked before the first rows arrive, or if none do.
    _fill({});
    _watch = CatalogueQueries(database).watchTables(
        [this](const std::vector<ZantoTable> &rows) {
            // The rows are in place before tablesShown() is emitted; the first fill without tables
            // emits nothing.
            _fill(rows);
            Q_EMIT tablesShown();
        },
        LogWarning(lcTablePick));
}

TablePickDialog::~TablePickDialog() = default;

void TablePickDialog::_fill(const std::vector<ZantoTable> &tables)
{
    // Empties the layout, stretch included, before the list is built again. Items from takeAt()
    // belong to the caller, while the row widgets are still children of _body and need their own
    // deletion.
    while (QLayoutItem *item = _rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    QPushButton *away = Buttons::create(_strings.takeAway(), Buttons::Variant::Row, _body, u"table_pick_takeaway"_s);
    away->setCheckable(true);
    // Only a mark: _choice stays empty until a row is tapped, so cancelling does not answer
    // take-away.
    away->setChecked(true);
    away->setIcon(iconFor(Icon::TakeoutDining, Theme::primary()));
    away->setAccessibleName(_strings.takeAway());
    // 0 is a real answer here and differs from the empty choice.
    connect(away, &QPushButton::clicked, this, [this] { choose(0); });
    _rows->addWidget(away);
    for (const ZantoTable &table : tables) {
        QPushButton *row = Buttons::create(table.name, Buttons::Variant::Row, _body,
                                           u"table_pick_"_s + QString::number(table.id));
        row->setIcon(iconFor(Icon::TableRestaurant, Theme::onSurfaceVariant()));
        row->setAccessibleName(table.name);
        // The id is copied into the handler, since table refers to an element of a list the dialog
        // does not keep.
        connect(row, &QPushButton::clicked, this, [this, id = table.id] { choose(id); });
        _rows->addWidget(row);
    }
    _rows->addStretch(1);
}

void TablePickDialog::choose(qint64 tableId)
{
    // Stored before accept(), so whoever reacts to the dialog finishing finds the choice set.
    _choice = tableId;
    accept();
}

QCoro::Task<std::optional<qint64>> TablePickDialog::ask(Prompter &prompter, ZantoDatabase &database, AppStrings strings)
{
    DialogRequest request;
    request.title = strings.chooseTable();
    // The strings are copied into the function, but the database is held by reference and must
    // outlive the prompt.
    request.dialog = [&database, strings](QWidget *anchor) -> OverlayDialog * {
        return new TablePickDialog(anchor, database, strings);
    };
    // The cast holds because this request's own dialog function creates nothing but a
    // TablePickDialog.
    request.answer = [](OverlayDialog &shown) { return static_cast<TablePickDialog &>(shown).choice(); };
    co_return co_await prompter.chooseIn(std::move(request));
}
