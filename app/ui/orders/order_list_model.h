#pragma once

#include "data/local/tables.h"
#include "i18n/app_strings.h"
#include "order_grouping.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyed_list_model.h"

#include <QSet>
#include <QStringList>

#include <variant>
#include <vector>

// What one card of the orders list shows, already worded.
struct OrderCardData
{
    Order order;
    bool open = false;
    bool paid = false;
    QString title;
    QString total;
    QString paymentState;
    QString details;
    QString delivery;
    QString printTip;
    QString splitTip;
    QString settleTip;
    bool canPrint = false;
    bool selected = false;
    bool busy = false;

    friend bool operator==(const OrderCardData &, const OrderCardData &) = default;
};

// A group's header: its place, how many orders and how much, and whether it is folded.
struct OrderGroupHeaderData
{
    QString groupKey;
    Icon icon = Icon::TakeoutDining;
    QString label;
    QString summary;
    bool folded = false;

    friend bool operator==(const OrderGroupHeaderData &, const OrderGroupHeaderData &) = default;
};

struct OrderListRow
{
    QString key;
    std::variant<OrderGroupHeaderData, OrderCardData> content;

    friend bool operator==(const OrderListRow &, const OrderListRow &) = default;
};

// Everything the list is drawn from.
struct OrderListInputs
{
    std::vector<Order> orders;
    OrderListLookups lookups;
    AppStrings strings = AppStrings::of(QString());
    QString currency;
    bool canPrintOrders = false;
    bool directWaiter = false;
    bool newestFirst = true;
    bool busy = false;
    QSet<QString> collapsedGroups;
    QSet<QString> selectedOrders;
};

// The rows of the orders list, a group header followed by the cards of its orders (none while the
// group is folded), in the list's order. Each update words every row again and reports only the
// difference: rows that left, rows that came (at their place), rows that moved and rows whose
// wording changed, each by its key ("group:" and the group's key, "order:" and the order's UUID).
class OrderListModel final : public KeyedListModel<OrderListRow>
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrderListModel)

public:
    enum Kind { HeaderKind = 0, CardKind = 1 };

    explicit OrderListModel(QObject *parent = nullptr);
    ~OrderListModel() override;

    [[nodiscard]] static QString keyOf(const Order &order);
    [[nodiscard]] static QString keyOfGroup(const QString &groupKey);
    [[nodiscard]] static std::vector<OrderListRow> rowsFor(const OrderListInputs &inputs);

    void update(const OrderListInputs &inputs);

    [[nodiscard]] int cardCount() const { return _cards; }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

private:
    int _cards = 0;
};
