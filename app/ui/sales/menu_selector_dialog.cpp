/*
 * Lists the local menus in a scrolling dialog and answers the id of the one tapped. The
 * constructor builds an empty list and then starts a database watch, whose results go to _show,
 * which rebuilds the rows. A tap stores the id and accepts the dialog, and ask hands that id back
 * to its caller.
 */
#include "menu_selector_dialog.h"

#include "core/detached.h"
#include "data/local/catalogue_queries.h"
#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/kinetic_scroll.h"
#include "ui/kit/theme.h"

#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcMenuSelector, "zanto.catalog.menus")

MenuSelectorDialog::MenuSelectorDialog(QWidget *anchor, ZantoDatabase &database, const AppStrings &strings,
                                       std::optional<qint64> current)
    : OverlayDialog(anchor), _current(current)
{
    setObjectName(u"menu_selector"_s);
    setTitle(strings.menu());
    auto *area = new QScrollArea(panel());
    area->setObjectName(u"menu_selector_list"_s);
    area->setFixedSize(360, 320);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    _list = new QWidget();
    _rows = new QVBoxLayout(_list);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    // The stretch stays last, as _show inserts its rows from position 0, and keeps a short list at
    // the top.
    _rows->addStretch(1);
    area->setWidget(_list);
    KineticScroll::enable(area);
    contentLayout()->addWidget(area);
    addButton(strings.cancel(), Buttons::Variant::Text, Rejected, u"menu_selector_cancel"_s)
        ->setAccessibleName(strings.cancel());

    // Started last because its callback reaches _show, which needs _rows and _list.
    _watch = CatalogueQueries(database).watchMenus(
        [this](const std::vector<MenusData> &rows) { _show(rows); },
        LogWarning(lcMenuSelector));
}

QList<QPushButton *> MenuSelectorDialog::rows() const
{
    QList<QPushButton *> rows;
    for (int i = 0; i < _rows->count(); ++i) {
        // The stretch has no widget, so the cast gives null and skips it.
        if (auto *row = qobject_cast<QPushButton *>(_rows->itemAt(i)->widget()))
            rows << row;
    }
    return rows;
}

void MenuSelectorDialog::_show(const std::vector<MenusData> &menus)
{
    for (QPushButton *row : rows()) {
        // deleteLater only destroys the button once control is back in the event loop, so it must
        // leave the layout now or rows() would still list it.
        _rows->removeWidget(row);
        row->deleteLater();
    }
    const QIcon icon = iconFor(Icon::MenuBook, Theme::onSurfaceVariant());
    int position = 0;
    for (const MenusData &menu : menus) {
        QPushButton *row = Buttons::create(menu.name, Buttons::Variant::Row, _list,
                                           u"menu_row_"_s + QString::number(menu.id));
        row->setIcon(icon);
        row->setIconSize(QSize(24, 24));
        row->setCheckable(true);
        // _current keeps its opening value, so each rebuild marks the same menu again if it is
        // still listed.
        row->setChecked(_current && *_current == menu.id);
        row->setAccessibleName(menu.name);
        // The id is captured by value because menu belongs to the list passed in, which a later
        // click cannot rely on.
        connect(row, &QPushButton::clicked, this, [this, id = menu.id] {
            _chosen = id;
            accept();
        });
        _rows->insertWidget(position++, row);
    }
    Q_EMIT menusShown();
}

QCoro::Task<std::optional<qint64>> MenuSelectorDialog::ask(QWidget *anchor, ZantoDatabase &database,
                                                           AppStrings strings, std::optional<qint64> current)
{
    if (!anchor)
        co_return std::nullopt;
    auto *dialog = new MenuSelectorDialog(anchor, database, strings, current);
    const auto choice = co_await acceptedAnswer(dialog, [](MenuSelectorDialog &shown) { return shown.chosen(); });
    // choice is an optional around the optional from chosen(); a dialog that was not accepted and
    // one without a chosen id both become nothing.
    co_return choice.value_or(std::nullopt);
}
