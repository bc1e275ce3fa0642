#include "ui/sales/sales_screen_data.h"

#include "data/local/zanto_database.h"
#include "data/local/till_status_queries.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSalesData, "zanto.sales.data")

namespace {

void logError(const QString &error)
{
    qCWarning(lcSalesData).noquote() << error;
}

} // namespace

SalesScreenData::SalesScreenData(ZantoDatabase &database, QObject *parent) : QObject(parent), _db(database)
{
    _pendingWatch = watchPendingOutboxCount(
        _db,
        [this](qint64 count) {
            _pending = count;
            Q_EMIT contextChanged();
        },
        logError);
    _dayWatch = watchOpenBusinessDay(
        _db,
        [this](const std::optional<QString> &date) {
            _dayDate = date;
            Q_EMIT contextChanged();
        },
        logError);
}

SalesScreenData::~SalesScreenData() = default;

void SalesScreenData::setTable(std::optional<qint64> tableId)
{
    if (_tableSet && tableId == _tableId)
        return;
    _tableSet = true;
    _tableId = tableId;
    _table.reset();
    if (!tableId) {
        _tableWatch.cancel();
        Q_EMIT contextChanged();
        return;
    }
    _tableWatch = _db.select(_db.zantoTables())
                      .where(_db.zantoTables().id == *tableId)
                      .watch(
                          [this](const std::vector<ZantoTable> &rows) {
                              _table = rows.empty() ? std::nullopt : std::optional<ZantoTable>(rows.front());
                              Q_EMIT contextChanged();
                          },
                          logError);
}

void SalesScreenData::setMember(std::optional<qint64> memberId)
{
    if (_memberSet && memberId == _memberId)
        return;
    _memberSet = true;
    _memberId = memberId;
    _sessionNumber.reset();
    if (!memberId) {
        _sessionWatch.cancel();
        Q_EMIT contextChanged();
        return;
    }
    _sessionWatch = _db.select(_db.sessions())
                        .where((_db.sessions().status == u"open"_s) && (_db.sessions().waiterId == *memberId))
                        .orderBy({_db.sessions().number.desc(), _db.sessions().id.desc()})
                        .limit(1)
                        .watch(
                            [this](const std::vector<Session> &rows) {
                                _sessionNumber = rows.empty() ? std::nullopt : rows.front().number;
                                Q_EMIT contextChanged();
                            },
                            logError);
}

void SalesScreenData::setCatalogue(std::optional<qint64> menuId, std::optional<qint64> categoryId)
{
    const bool menuChanged = !_catalogueSet || menuId != _menuId;
    if (!menuChanged && categoryId == _categoryId)
        return;
    _catalogueSet = true;
    _menuId = menuId;
    _categoryId = categoryId;
    if (menuChanged) {
        auto query = _db.select(_db.categories());
        if (menuId)
            query.where(_db.categories().menuId == *menuId);
        query.orderBy({_db.categories().sortOrder.asc(), _db.categories().id.asc()});
        _categoriesWatch = query.watch(
            [this](const std::vector<Category> &rows) {
                _categories = rows;
                Q_EMIT categoriesChanged();
            },
            logError);
    }
    _watchCatalogue();
}

std::vector<Item> SalesScreenData::queryItems(ZantoDatabase &database, Connection &connection,
                                              std::optional<qint64> menuId, std::optional<qint64> categoryId)
{
    const ItemsTable &items = database.items();
    const CategoriesTable &categories = database.categories();
    auto query = database.select(items).where(items.isActive == true);
    if (categoryId)
        query.where(items.categoryId == *categoryId);
    if (menuId)
        query.where(items.menuId == *menuId);
    query.orderBy({categories.sortOrder.asc(), items.sortOrder.asc(), items.id.asc()});
    const auto rows = query.leftJoin(categories, categories.id == items.categoryId).get(connection);
    std::vector<Item> result;
    result.reserve(rows.size());
    for (const auto &row : rows)
        result.push_back(row.first);
    return result;
}

void SalesScreenData::_watchCatalogue()
{
    _items.reset();
    ZantoDatabase *db = &_db;
    const auto menuId = _menuId;
    const auto categoryId = _categoryId;
    _itemsWatch = _db.watch<std::vector<Item>>(
        {ItemsTable::info().name, CategoriesTable::info().name},
        [db, menuId, categoryId](Connection &c) { return queryItems(*db, c, menuId, categoryId); },
        [this](const std::vector<Item> &rows) {
            _items = rows;
            Q_EMIT itemsChanged();
        },
        logError);
}
