/*
 * Offers the destinations of an order as rows and answers with the value of the one chosen. The
 * constructor builds an empty list, then watches the tables; each update replaces _tables, and
 * _render rebuilds the rows from it. A tap goes through choose, which stores the value and
 * accepts, and ask returns it. entries repeats the order in which _render adds rows, so the two
 * must be changed together.
 */
#include "ui/sales/destination_dialog.h"

#include "core/detached.h"
#include "data/local/catalogue_queries.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcDestination, "zanto.sales.destination")

DestinationDialog::DestinationDialog(QWidget *anchor, ZantoDatabase &database, AppStrings strings, bool offPremise)
    : OverlayDialog(anchor), _strings(std::move(strings)), _offPremise(offPremise)
{
    setObjectName(u"destination_dialog"_s);
    setTitle(_strings.chooseDestination());
    auto *scroll = new QScrollArea(panel());
    scroll->setObjectName(u"destination_list"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The same box on every screen: more entries than it holds scroll.
    scroll->setFixedSize(380, 360);
    KineticScroll::enable(scroll);
    _body = new QWidget(scroll);
    _list = new QVBoxLayout(_body);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(0);
    scroll->setWidget(_body);
    contentLayout()->addWidget(scroll);
    addButton(_strings.cancel(), Buttons::Variant::Text, Rejected, u"destination_cancel"_s);

    // Started only once _list and _body exist, because the callback renders into them. The
    // callback also writes _tables and _loaded; _watch is declared last and is therefore destroyed
    // before them.
    _watch = CatalogueQueries(database).watchTables(
        [this](const std::vector<ZantoTable> &rows) {
            _tables = rows;
            _loaded = true;
            _render();
        },
        LogWarning(lcDestination));
    // Shows take-away and delivery, where allowed, without waiting for the tables.
    _render();
}

DestinationDialog::~DestinationDialog() = default;

QList<qint64> DestinationDialog::entries() const
{
    QList<qint64> values;
    if (_offPremise)
        values << takeAway << delivery;
    for (const ZantoTable &table : _tables)
        values << table.id;
    return values;
}

void DestinationDialog::choose(qint64 value)
{
    // Set before accept, so that ask finds the value when the dialog closes.
    _choice = value;
    accept();
}

void DestinationDialog::_render()
{
    // takeAt gives up the item but does not delete its widget, so both are deleted here; without
    // this each update would add its rows below the old ones. The stretch at the end has no
    // widget, and deleting null does nothing.
    while (QLayoutItem *item = _list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto addRow = [this](Icon icon, const QString &title, const QString &subtitle, qint64 value,
                               const QString &name) {
        auto *row = Buttons::create(QString(), Buttons::Variant::Row, _body, name);
        // The button's own text is empty, so this names the row for screen readers: "Terrace 4"
        // with code "T4" becomes "Terrace 4, T4".
        row->setAccessibleName(subtitle.isEmpty() ? title : title + u", "_s + subtitle);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(12, 4, 12, 4);
        auto *iconLabel = new QLabel(row);
        iconLabel->setPixmap(Icons::pixmap(icon, Theme::onSurfaceVariant(), 24, layoutDirection(), devicePixelRatioF()));
        // Presses on the icon and the labels pass through to the button, so the whole row reacts
        // as one.
        iconLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(iconLabel);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(0);
        auto *titleLabel = PlainLabel::create(title, row);
        titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(titleLabel);
        if (!subtitle.isEmpty()) {
            auto *subtitleLabel = PlainLabel::create(subtitle, row);
            subtitleLabel->setFont(Theme::font(Theme::detailSize));
            subtitleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(subtitleLabel);
        }
        layout->addLayout(texts, 1);
        // A push button's size hint comes from its own text and icon, not from a layout inside it,
        // so the height for one or two lines is set by hand.
        row->setMinimumHeight(subtitle.isEmpty() ? Theme::minimumTouchTarget + 8 : 64);
        connect(row, &QPushButton::clicked, this, [this, value] { choose(value); });
        _list->addWidget(row);
    };
    if (_offPremise) {
        addRow(Icon::TakeoutDining, _strings.takeAway(), QString(), takeAway, u"destination_takeaway"_s);
        addRow(Icon::DeliveryDining, _strings.delivery(), QString(), delivery, u"destination_delivery"_s);
    }
    for (const ZantoTable &table : _tables)
        addRow(Icon::TableRestaurant, table.name, table.code, table.id, u"destination_table_"_s + QString::number(table.id));
    _list->addStretch(1);
}

QCoro::Task<std::optional<qint64>> DestinationDialog::ask(QWidget *anchor, ZantoDatabase &database,
                                                          AppStrings strings, bool offPremise)
{
    auto *dialog = new DestinationDialog(anchor, database, std::move(strings), offPremise);
    const auto choice = co_await acceptedAnswer(dialog, [](DestinationDialog &shown) { return shown.choice(); });
    // The outer optional tells whether the dialog was accepted, the inner one holds the value;
    // both empty cases become nothing. Take-away is 0, so callers must test the optional and not
    // the number.
    co_return choice.value_or(std::nullopt);
}
