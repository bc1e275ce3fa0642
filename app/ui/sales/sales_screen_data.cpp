/*
 * Keeps the latest answers of seven database watches and signals only when an answer differs from
 * the one kept. The pending-count and business-day watches start in the constructor; the others
 * start from a setter or followMenus(). Answers pass through _take, which compares, stores and
 * signals, except the item list, which makes its own comparison because it also moves a generation
 * number. Handles made after construction go through _held, so a watch begun while inactive starts
 * out paused.
 */
#include "ui/sales/sales_screen_data.h"

#include "core/detached.h"

#include <QLoggingCategory>

#include <algorithm>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSalesData, "zanto.sales.data")

namespace {

constexpr LogWarning logError(lcSalesData);

} // namespace

SalesScreenData::SalesScreenData(ZantoDatabase &database, QObject *parent)
    : QObject(parent), _catalogue(database), _till(database)
{
    // _pending starts at 0, so a first count of 0 raises _answers but emits nothing. These two
    // handles skip _held because _active is still true during construction.
    _pendingWatch = _till.watchPendingOperations(
        [this](qint64 count) {
            ++_answers;
            _take(_pending, count, &SalesScreenData::contextChanged);
        },
        logError);
    _dayWatch = _till.watchOpenBusinessDay(
        [this](const std::optional<QString> &date) {
            ++_answers;
            _take(_dayDate, date, &SalesScreenData::contextChanged);
        },
        logError);
}

SalesScreenData::~SalesScreenData() = default;

// The value is stored before the signal goes out, so a slot that calls the getter already reads
// the new answer.
template<typename T>
void SalesScreenData::_take(T &shown, const T &answer, void (SalesScreenData::*changed)())
{
    if (!(shown == answer)) {
        shown = answer;
        Q_EMIT(this->*changed)();
    }
}

WatchHandle SalesScreenData::_held(WatchHandle handle) const
{
    if (!_active)
        handle.setPaused(true);
    return handle;
}

void SalesScreenData::setActive(bool active)
{
    if (active == _active)
        return;
    _active = active;
    for (WatchHandle *watch :
         {&_pendingWatch, &_tableWatch, &_sessionWatch, &_dayWatch, &_categoriesWatch, &_itemsWatch, &_menusWatch})
        watch->setPaused(!active);
}

void SalesScreenData::setTable(std::optional<qint64> tableId)
{
    // _tableSet tells "never set" from "set to no table": without it a first call with no table
    // would look unchanged, as _tableId starts empty.
    if (_tableSet && tableId == _tableId)
        return;
    _tableSet = true;
    _tableId = tableId;
    if (!tableId) {
        _tableWatch.cancel();
        _take(_tableName, std::optional<QString>(), &SalesScreenData::contextChanged);
        return;
    }
    // Until the new table's row is read, the chip shows its id rather than the last table's name.
    _take(_tableName, std::optional<QString>(), &SalesScreenData::contextChanged);
    _tableWatch = _held(_catalogue.watchTable(
        *tableId,
        [this](const std::optional<ZantoTable> &row) {
            // Only the name is shown: a sale that marks the table taken changes nothing here.
            ++_answers;
            _take(_tableName, row ? std::optional<QString>(row->name) : std::nullopt, &SalesScreenData::contextChanged);
        },
        logError));
}

void SalesScreenData::setMember(std::optional<qint64> memberId)
{
    if (_memberSet && memberId == _memberId)
        return;
    _memberSet = true;
    _memberId = memberId;
    // Cleared on both paths before any new query is made, so the last member's session number is
    // not shown for the next one.
    _take(_sessionNumber, std::optional<qint64>(), &SalesScreenData::contextChanged);
    if (!memberId) {
        _sessionWatch.cancel();
        return;
    }
    _sessionWatch = _held(_till.watchOpenSessionNumber(
        *memberId,
        [this](std::optional<qint64> number) {
            ++_answers;
            _take(_sessionNumber, number, &SalesScreenData::contextChanged);
        },
        logError));
}

void SalesScreenData::setCatalogue(std::optional<qint64> menuId, std::optional<qint64> categoryId)
{
    // A change of category alone keeps the category watch. Going from menu 1, category 2 to menu
    // 1, category 3 replaces only the item watch; going to menu 2 replaces both.
    const bool menuChanged = !_catalogueSet || menuId != _menuId;
    if (!menuChanged && categoryId == _categoryId)
        return;
    _catalogueSet = true;
    _menuId = menuId;
    _categoryId = categoryId;
    if (menuChanged) {
        _categoriesWatch = _held(_catalogue.watchCategories(
            menuId,
            [this](const std::vector<Category> &rows) {
                ++_answers;
                _take(_categories, rows, &SalesScreenData::categoriesChanged);
            },
            logError));
    }
    _watchCatalogue();
}

void SalesScreenData::_watchCatalogue()
{
    // Dropping the old rows makes the next answer count as new even when it is equal or empty.
    // With the generation at 4, the reset moves it to 5 without a signal, and the first answer
    // moves it to 6 with itemsChanged.
    if (_items) {
        _items.reset();
        ++_itemsGeneration;
    }
    _itemsWatch = _held(_catalogue.watchItems(
        _menuId, _categoryId,
        [this](const std::vector<Item> &rows) {
            ++_answers;
            if (_items && *_items == rows)
                return;
            // A new vector is made instead of changing the old one, so whoever still holds the
            // earlier pointer keeps its rows as they were.
            _items = std::make_shared<const std::vector<Item>>(rows);
            ++_itemsGeneration;
            Q_EMIT itemsChanged();
        },
        logError));
}

void SalesScreenData::followMenus()
{
    if (_menusWatch.isActive())
        return;
    _menusWatch = _held(_catalogue.watchMenus(
        [this](const std::vector<MenusData> &rows) {
            ++_answers;
            std::vector<qint64> ids;
            ids.reserve(rows.size());
            for (const MenusData &menu : rows)
                ids.push_back(menu.id);
            // Sorting makes row order irrelevant: ids read as 3, 1 and as 1, 3 compare equal.
            // Changes to a menu's other columns stay silent too.
            std::sort(ids.begin(), ids.end());
            // The optional lets a first answer with no menus differ from "not answered yet", so it
            // is signalled.
            _take(_menuIds, std::optional<std::vector<qint64>>(std::move(ids)), &SalesScreenData::menusChanged);
        },
        logError));
}
