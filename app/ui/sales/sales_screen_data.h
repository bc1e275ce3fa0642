#pragma once

#include "data/local/catalogue_queries.h"
#include "data/local/watch_handle.h"
#include "data/local/table_rows.h"
#include "data/local/till_queries.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class ZantoDatabase;

// The watched queries of the sales screen: the context bar's rows (pending operations, the name of
// the cart's table, the member's open session, the open business day), the category rail, the
// item grid and the menus the cart's menu is checked against. The screen's controller decides
// what they watch. Each re-runs when its tables change; an answer the same as the last one (another
// terminal's sale read back, a write to rows the screen does not show) tells nobody, and a changed
// one tells the screen through its own signal. While the screen is covered the queries wait: one
// whose tables were written meanwhile runs once as it is shown again.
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
    // Starts watching the menus (once).
    void followMenus();
    // False while the screen is covered.
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return _active; }

    [[nodiscard]] qint64 pendingOperations() const { return _pending; }
    // The name of the cart's table row; none while there is no such row.
    [[nodiscard]] const std::optional<QString> &tableName() const { return _tableName; }
    [[nodiscard]] std::optional<qint64> sessionNumber() const { return _sessionNumber; }
    [[nodiscard]] const std::optional<QString> &dayDate() const { return _dayDate; }
    [[nodiscard]] const std::vector<Category> &categories() const { return _categories; }
    // The active items of the menu and category, in grid order; none until the first answer.
    [[nodiscard]] const std::shared_ptr<const std::vector<Item>> &items() const { return _items; }
    // Grows with every change of items(): the grid is filled again only when it moved.
    [[nodiscard]] quint64 itemsGeneration() const { return _itemsGeneration; }
    // The id of every menu; none until the first answer.
    [[nodiscard]] const std::optional<std::vector<qint64>> &menuIds() const { return _menuIds; }
    // Answers of the watched queries, changed or not, since the object was made (tests).
    [[nodiscard]] int answers() const { return _answers; }

Q_SIGNALS:
    void contextChanged();
    void categoriesChanged();
    void itemsChanged();
    void menusChanged();

private:
    void _watchCatalogue();
    // A handle made while the screen is covered waits as the others do.
    WatchHandle _held(WatchHandle handle) const;
    template<typename T>
    void _take(T &shown, const T &answer, void (SalesScreenData::*changed)());

    CatalogueQueries _catalogue;
    TillQueries _till;
    bool _active = true;
    bool _tableSet = false;
    bool _memberSet = false;
    bool _catalogueSet = false;
    std::optional<qint64> _tableId;
    std::optional<qint64> _memberId;
    std::optional<qint64> _menuId;
    std::optional<qint64> _categoryId;

    qint64 _pending = 0;
    std::optional<QString> _tableName;
    std::optional<qint64> _sessionNumber;
    std::optional<QString> _dayDate;
    std::vector<Category> _categories;
    std::shared_ptr<const std::vector<Item>> _items;
    quint64 _itemsGeneration = 0;
    std::optional<std::vector<qint64>> _menuIds;
    int _answers = 0;

    WatchHandle _pendingWatch;
    WatchHandle _tableWatch;
    WatchHandle _sessionWatch;
    WatchHandle _dayWatch;
    WatchHandle _categoriesWatch;
    WatchHandle _itemsWatch;
    WatchHandle _menusWatch;
};
