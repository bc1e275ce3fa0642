#pragma once

#include "data/local/catalogue_queries.h"
#include "data/local/database_connection.h"
#include "data/local/tables.h"
#include "data/local/till_queries.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class ZantoDatabase;

// The watched queries of the sales screen: the context bar's rows (pending operations, the cart's
// table, the member's open session, the open business day), the category rail and the item grid.
// Each re-runs when its tables change and tells the screen through its own signal.
class SalesScreenData final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesScreenData)

public:
    explicit SalesScreenData(ZantoDatabase &database, QObject *parent = nullptr);
    ~SalesScreenData() override;

    // Each setter re-points its query only when the value changed.
    void setTable(std::optional<qint64> tableId);
    void setMember(std::optional<qint64> memberId);
    void setCatalogue(std::optional<qint64> menuId, std::optional<qint64> categoryId);

    [[nodiscard]] qint64 pendingOperations() const { return _pending; }
    [[nodiscard]] const std::optional<ZantoTable> &table() const { return _table; }
    [[nodiscard]] std::optional<qint64> sessionNumber() const { return _sessionNumber; }
    [[nodiscard]] const std::optional<QString> &dayDate() const { return _dayDate; }
    [[nodiscard]] const std::vector<Category> &categories() const { return _categories; }
    // The active items of the menu and category, in grid order; none until the first answer.
    [[nodiscard]] const std::optional<std::vector<Item>> &items() const { return _items; }

Q_SIGNALS:
    void contextChanged();
    void categoriesChanged();
    void itemsChanged();

private:
    void _watchCatalogue();

    CatalogueQueries _catalogue;
    TillQueries _till;
    bool _tableSet = false;
    bool _memberSet = false;
    bool _catalogueSet = false;
    std::optional<qint64> _tableId;
    std::optional<qint64> _memberId;
    std::optional<qint64> _menuId;
    std::optional<qint64> _categoryId;

    qint64 _pending = 0;
    std::optional<ZantoTable> _table;
    std::optional<qint64> _sessionNumber;
    std::optional<QString> _dayDate;
    std::vector<Category> _categories;
    std::optional<std::vector<Item>> _items;

    WatchHandle _pendingWatch;
    WatchHandle _tableWatch;
    WatchHandle _sessionWatch;
    WatchHandle _dayWatch;
    WatchHandle _categoriesWatch;
    WatchHandle _itemsWatch;
};
