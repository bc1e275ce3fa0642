/*
 * Builds the catalogue's SELECT statements with the query builder and either answers once or
 * registers a listener. The item query is a static function over a connection, so one definition
 * serves both a read inside a database job and each re-run of its watch. The other watches hand
 * their select straight to the builder, and each ordered select ends on the id so that equal rows
 * keep a steady order.
 */
#include "data/local/catalogue_queries.h"

#include "data/local/zanto_database.h"

std::vector<Item> CatalogueQueries::items(Connection &c, const ZantoDatabase &database, std::optional<qint64> menuId,
                                          std::optional<qint64> categoryId)
{
    const ItemsTable &items = database.items();
    const CategoriesTable &categories = database.categories();
    auto query = database.select(items).where(items.isActive == true);
    if (categoryId)
        query.where(items.categoryId == *categoryId);
    if (menuId)
        query.where(items.menuId == *menuId);
    query.orderBy({categories.sortOrder.asc(), items.sortOrder.asc(), items.id.asc()});
    // The join is there for the ordering alone. Being a left join, it keeps items without a
    // category; their category order is NULL, which SQLite sorts first when ascending.
    const auto rows = query.leftJoin(categories, categories.id == items.categoryId).get(c);
    std::vector<Item> result;
    result.reserve(rows.size());
    // Each joined row is a pair, and the category half is dropped.
    for (const auto &row : rows)
        result.push_back(row.first);
    return result;
}

WatchHandle CatalogueQueries::watchItems(std::optional<qint64> menuId, std::optional<qint64> categoryId,
                                         std::function<void(const std::vector<Item> &)> listener,
                                         OnError onError) const
{
    // The job captures the database pointer and not this object, so the database must outlive the
    // watch while this object need not.
    const ZantoDatabase *db = &_db;
    // Both tables are named because a changed category order moves items even when no item was
    // written.
    return _db.watch<std::vector<Item>>(
        {ItemsTable::info().name, CategoriesTable::info().name},
        [db, menuId, categoryId](Connection &c) { return items(c, *db, menuId, categoryId); }, std::move(listener),
        std::move(onError));
}

WatchHandle CatalogueQueries::watchCategories(std::optional<qint64> menuId,
                                              std::function<void(const std::vector<Category> &)> listener,
                                              OnError onError) const
{
    const CategoriesTable &categories = _db.categories();
    auto query = _db.select(categories);
    if (menuId)
        query.where(categories.menuId == *menuId);
    query.orderBy({categories.sortOrder.asc(), categories.id.asc()});
    return query.watch(std::move(listener), std::move(onError));
}

WatchHandle CatalogueQueries::watchMenus(std::function<void(const std::vector<MenusData> &)> listener,
                                         OnError onError) const
{
    const MenusTable &menus = _db.menus();
    return _db.select(menus).orderBy({menus.name.asc(), menus.id.asc()}).watch(std::move(listener), std::move(onError));
}

QCoro::Task<std::vector<ItemOption>> CatalogueQueries::options(QList<qint64> ids) const
{
    const ItemOptionsTable &options = _db.itemOptions();
    // Rows come back once per matching id: the ids 5, 5 and 9 give at most two rows, so a caller
    // must not pair rows with ids by position.
    std::vector<ItemOption> rows = co_await _db.select(options).where(options.id.in(ids)).get();
    co_return rows;
}

WatchHandle CatalogueQueries::watchTables(std::function<void(const std::vector<ZantoTable> &)> listener,
                                          OnError onError) const
{
    const ZantoTablesTable &tables = _db.zantoTables();
    return _db.select(tables).orderBy({tables.name.asc(), tables.id.asc()}).watch(std::move(listener), std::move(onError));
}

WatchHandle CatalogueQueries::watchTable(qint64 id, std::function<void(const std::optional<ZantoTable> &)> listener,
                                         OnError onError) const
{
    const ZantoTablesTable &tables = _db.zantoTables();
    // The select yields a list; the wrapper turns it into one row or none, so the listener also
    // hears when the table is gone.
    return _db.select(tables).where(tables.id == id).watch(
        [listener = std::move(listener)](const std::vector<ZantoTable> &rows) {
            listener(rows.empty() ? std::nullopt : std::optional<ZantoTable>(rows.front()));
        },
        std::move(onError));
}

QCoro::Task<std::optional<ZantoTable>> CatalogueQueries::table(qint64 id) const
{
    const ZantoTablesTable &tables = _db.zantoTables();
    std::optional<ZantoTable> row = co_await _db.select(tables).where(tables.id == id).getSingleOrNull();
    co_return row;
}
