/*
 * Turns the member's choices on the orders screen into the conditions of the order list and into
 * the values the filter dialog opens with. Status, mode, payment and period use the text "all" for
 * no restriction, while one optional tells the three waiter cases apart. Replacing the status, or
 * all filters at once, also empties the merge selection; sort order and folded groups stay as they
 * are.
 */
#include "orders_view_state.h"

using namespace Qt::StringLiterals;

int OrdersViewState::activeFilterCount() const
{
    int count = 0;
    for (const QString *filter : {&_status, &_mode, &_payment, &_period}) {
        if (*filter != u"all"_s)
            ++count;
    }
    if (_waiterFilter)
        ++count;
    // Spaces alone do not count, in step with listFilter(), which trims the search as well.
    if (!_search.trimmed().isEmpty())
        ++count;
    return count;
}

void OrdersViewState::setStatus(const QString &status)
{
    _status = status;
    _selected.clear();
}

void OrdersViewState::apply(const OrderFilters &filters)
{
    _status = filters.status;
    _mode = filters.mode;
    _payment = filters.payment;
    _period = filters.period;
    _waiterFilter = filters.waiterId;
    _search = filters.search;
    _selected.clear();
}

void OrdersViewState::clearFilters()
{
    _status = _mode = _payment = _period = u"all"_s;
    _waiterFilter.reset();
    _search.clear();
    _selected.clear();
}

OrderFilters OrdersViewState::dialogFilters(std::optional<qint64> ownId) const
{
    OrderFilters filters;
    filters.status = _status;
    filters.mode = _mode;
    filters.payment = _payment;
    filters.period = _period;
    filters.waiterId = _waiterFilter ? *_waiterFilter : ownId.value_or(0);
    filters.search = _search;
    return filters;
}

void OrdersViewState::setSelected(const QString &clientUuid, bool selected)
{
    if (!selected)
        _selected.removeAll(clientUuid);
    else if (!_selected.contains(clientUuid))
        _selected.append(clientUuid);
}

void OrdersViewState::toggleGroup(const QString &key)
{
    // remove() answers false when the key was not in the set, so one call folds an open group and
    // the next unfolds it.
    if (!_collapsed.remove(key))
        _collapsed.insert(key);
}

OrderListFilter OrdersViewState::listFilter(std::optional<qint64> ownId, const OrderSessionScope &scope) const
{
    OrderListFilter filter;
    filter.status = _status;
    filter.mode = _mode;
    filter.payment = _payment;
    filter.period = _period;
    // With own id 7: unset asks for 7, 12 asks for 12, and 0 leaves the condition as
    // OrderListFilter starts it.
    if (!_waiterFilter)
        filter.waiterId = ownId;
    else if (*_waiterFilter != 0)
        filter.waiterId = *_waiterFilter;
    filter.search = _search.trimmed();
    filter.newestFirst = _newestFirst;
    filter.scope = scope;
    return filter;
}
