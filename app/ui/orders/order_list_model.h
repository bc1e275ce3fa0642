#pragma once

#include "data/local/table_rows.h"
#include "i18n/app_strings.h"
#include "order_grouping.h"
#include "ui/kit/icons.h"
#include "ui/kit/keyed_list_model.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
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
    // A card's wording is shared by the row, the model's memory of it and every later list that
    // still shows it the same: a row is copied, moved and compared by a pointer, not by its texts.
    std::variant<OrderGroupHeaderData, std::shared_ptr<const OrderCardData>> content;

    [[nodiscard]] const OrderGroupHeaderData *header() const { return std::get_if<OrderGroupHeaderData>(&content); }
    [[nodiscard]] const OrderCardData *card() const
    {
        const auto *shared = std::get_if<std::shared_ptr<const OrderCardData>>(&content);
        return shared ? shared->get() : nullptr;
    }

    friend bool operator==(const OrderListRow &a, const OrderListRow &b)
    {
        if (a.key != b.key || a.content.index() != b.content.index())
            return false;
        if (const OrderCardData *card = a.card())
            return card == b.card() || *card == *b.card();
        return *a.header() == *b.header();
    }
};

// Everything the list is drawn from.
struct OrderListInputs
{
    // Shared with the answer it came in: handing the list its orders copies none.
    QList<Order> orders;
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
// group is folded), in the list's order. Each update reports only the difference: rows that left,
// rows that came (at their place), rows that moved and rows whose wording changed, each by its key
// ("group:" and the group's key, "order:" and the order's UUID). A card is worded again only when
// its order, its item count or what every card reads (texts, currency, names, rights, busy) changed:
// a sale words its own card, not the 300 of a full list.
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
    // One order's card as the list words it.
    [[nodiscard]] static OrderCardData cardFor(const Order &order, const OrderListInputs &inputs);

    void update(const OrderListInputs &inputs);

    [[nodiscard]] int cardCount() const { return _cards; }

    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;

    // Cards worded by the last update (tests and benches).
    [[nodiscard]] int wordedCards() const { return _worded; }

private:
    // What every card reads besides its order: a change of any words every card again.
    struct CardContext
    {
        QString language;
        QString currency;
        QHash<qint64, QString> tableNames;
        QHash<qint64, QString> staffNames;
        bool canPrintOrders = false;
        bool directWaiter = false;
        bool busy = false;

        friend bool operator==(const CardContext &, const CardContext &) = default;
    };

    [[nodiscard]] static std::vector<OrderListRow> rowsWith(const OrderListInputs &inputs,
                                                            const std::function<OrderListRow(const Order &)> &card);

    int _cards = 0;
    int _worded = 0;
    std::optional<CardContext> _context;
    struct WordedCard
    {
        std::shared_ptr<const OrderCardData> card;
        qint64 itemCount = 0;
        QString key;
        quint64 listedBy = 0;
    };
    // The card each listed order was last worded as, by UUID, with the item count it read, its
    // row's key and the update that last listed it.
    QHash<QString, WordedCard> _wordedCards;
    quint64 _updates = 0;
};
