#pragma once

#include "data/local/table_rows.h"
#include "data/local/watch_handle.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class Connection;
class ZantoDatabase;

// The catalogue as the selling screens read it: menus, categories, the grid's items, item options
// and the dining tables. A read answers once; a watch answers now and after every committed write
// to its tables, until its handle is dropped.
class CatalogueQueries final
{
public:
    using OnError = std::function<void(const QString &)>;

    explicit CatalogueQueries(ZantoDatabase &database) : _db(database) {}

    // The grid's rows: the active items, with their category's order (items without a category
    // first), then their own; a menu or category filters only when given.
    [[nodiscard]] static std::vector<Item> items(Connection &c, const ZantoDatabase &database,
                                                 std::optional<qint64> menuId, std::optional<qint64> categoryId);
    [[nodiscard]] WatchHandle watchItems(std::optional<qint64> menuId, std::optional<qint64> categoryId,
                                         std::function<void(const std::vector<Item> &)> listener,
                                         OnError onError) const;
    // The categories of a menu (every category without one) in their order.
    [[nodiscard]] WatchHandle watchCategories(std::optional<qint64> menuId,
                                              std::function<void(const std::vector<Category> &)> listener,
                                              OnError onError) const;
    // Every menu by name.
    [[nodiscard]] WatchHandle watchMenus(std::function<void(const std::vector<MenusData> &)> listener,
                                         OnError onError) const;
    // The options of those ids, in no order.
    [[nodiscard]] QCoro::Task<std::vector<ItemOption>> options(QList<qint64> ids) const;

    // Every dining table by name.
    [[nodiscard]] WatchHandle watchTables(std::function<void(const std::vector<ZantoTable> &)> listener,
                                          OnError onError) const;
    // One table (none when it is not, or no longer, there).
    [[nodiscard]] WatchHandle watchTable(qint64 id, std::function<void(const std::optional<ZantoTable> &)> listener,
                                         OnError onError) const;
    [[nodiscard]] QCoro::Task<std::optional<ZantoTable>> table(qint64 id) const;

private:
    ZantoDatabase &_db;
};
