#pragma once

#include "data/local/order_list_filter.h"
#include "order_filters.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// What the member chose on the orders screen: the filters, the sort, the orders ticked for
// merging and the folded groups. It lives as long as the screen and is never stored.
class OrdersViewState final
{
public:
    [[nodiscard]] const QString &status() const { return _status; }
    [[nodiscard]] const QString &mode() const { return _mode; }
    [[nodiscard]] const QString &payment() const { return _payment; }
    [[nodiscard]] const QString &period() const { return _period; }
    // None: the member's own orders; 0: every waiter; above 0: that staff id.
    [[nodiscard]] std::optional<qint64> waiterFilter() const { return _waiterFilter; }
    [[nodiscard]] const QString &search() const { return _search; }
    [[nodiscard]] bool newestFirst() const { return _newestFirst; }
    // In the order they were ticked: the first one is the merge target.
    [[nodiscard]] const QStringList &selectedOrders() const { return _selected; }
    [[nodiscard]] const QSet<QString> &collapsedGroups() const { return _collapsed; }

    // 0 to 6: one per filter away from its initial value; a waiter filter counts once set, 0 too.
    [[nodiscard]] int activeFilterCount() const;

    // The status chips and the dialog empty the merge selection; typing in the search does not.
    void setStatus(const QString &status);
    void setSearch(const QString &search) { _search = search; }
    void toggleSort() { _newestFirst = !_newestFirst; }
    void apply(const OrderFilters &filters);
    void clearFilters();
    // What the dialog opens with; the member's own id stands for "own orders".
    [[nodiscard]] OrderFilters dialogFilters(std::optional<qint64> ownId) const;

    void setSelected(const QString &clientUuid, bool selected);
    void clearSelection() { _selected.clear(); }
    void toggleGroup(const QString &key);

    // The list's conditions for the member (by id) within the session scope.
    [[nodiscard]] OrderListFilter listFilter(std::optional<qint64> ownId, const OrderSessionScope &scope) const;

private:
    QString _status = QStringLiteral("all");
    QString _mode = QStringLiteral("all");
    QString _payment = QStringLiteral("all");
    QString _period = QStringLiteral("all");
    std::optional<qint64> _waiterFilter;
    QString _search;
    bool _newestFirst = true;
    QStringList _selected;
    QSet<QString> _collapsed;
};
