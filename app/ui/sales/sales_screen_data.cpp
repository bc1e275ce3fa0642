#include "ui/sales/sales_screen_data.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSalesData, "zanto.sales.data")

namespace {

void logError(const QString &error)
{
    qCWarning(lcSalesData).noquote() << error;
}

} // namespace

SalesScreenData::SalesScreenData(ZantoDatabase &database, QObject *parent)
    : QObject(parent), _catalogue(database), _till(database)
{
    _pendingWatch = _till.watchPendingOperations(
        [this](qint64 count) {
            _pending = count;
            Q_EMIT contextChanged();
        },
        logError);
    _dayWatch = _till.watchOpenBusinessDay(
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
    _tableWatch = _catalogue.watchTable(
        *tableId,
        [this](const std::optional<ZantoTable> &row) {
            _table = row;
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
    _sessionWatch = _till.watchOpenSessionNumber(
        *memberId,
        [this](std::optional<qint64> number) {
            _sessionNumber = number;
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
        _categoriesWatch = _catalogue.watchCategories(
            menuId,
            [this](const std::vector<Category> &rows) {
                _categories = rows;
                Q_EMIT categoriesChanged();
            },
            logError);
    }
    _watchCatalogue();
}

void SalesScreenData::_watchCatalogue()
{
    _items.reset();
    _itemsWatch = _catalogue.watchItems(
        _menuId, _categoryId,
        [this](const std::vector<Item> &rows) {
            _items = rows;
            Q_EMIT itemsChanged();
        },
        logError);
}
