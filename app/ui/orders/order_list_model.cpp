/*
 * Turns the orders and the list's settings into rows: a header for each group, followed by the
 * cards of its orders unless it is folded. rowsFor() words every card afresh, while update() keeps
 * worded cards between calls and words only those whose inputs changed. Both go through rowsWith()
 * and differ only in the function that supplies a card. update() then hands the rows to apply(),
 * where unchanged cards are recognised by their shared pointer.
 */
#include "order_list_model.h"

#include "core/money.h"
#include "data/local/row_statuses.h"
#include "printing/ticket_reference.h"
#include "ui/kit/money_text.h"

using namespace Qt::StringLiterals;

OrderListModel::OrderListModel(QObject *parent) : KeyedListModel(parent) {}

OrderListModel::~OrderListModel() = default;

// The prefixes here and in keyOfGroup() keep the two kinds of key apart, as headers and cards
// stand in one keyed list.
QString OrderListModel::keyOf(const Order &order)
{
    return u"order:"_s + order.clientUuid;
}

QString OrderListModel::keyOfGroup(const QString &groupKey)
{
    return u"group:"_s + groupKey;
}

// Besides the order itself, a card may depend only on what update() checks: the context, the item
// count and the selection. An input newly read here must be added to one of those checks, or kept
// cards would go on showing the old value.
OrderCardData OrderListModel::cardFor(const Order &order, const OrderListInputs &in)
{
    const AppStrings &strings = in.strings;
    OrderCardData card;
    card.order = order;
    card.open = RowStatus::isOpen(order);
    card.paid = RowStatus::isPaid(order);
    card.title = OrderGrouping::placeLabel(order, in.lookups, strings, in.directWaiter) + u" · "_s
                 + ticketReferencePair(order.localNumber, order.serverNumber);
    card.total = moneyText(order.totalCents, in.currency);
    card.paymentState = OrderGrouping::paymentState(order, strings);
    card.details = OrderGrouping::detailLine(order, in.lookups, strings);
    card.delivery = OrderGrouping::deliveryLine(order);
    card.printTip = strings.printer();
    card.splitTip = strings.split();
    card.settleTip = strings.checkout();
    card.canPrint = in.canPrintOrders;
    // Only an open order can be selected; the id of one closed since then may still be in the set
    // and is ignored.
    card.selected = card.open && in.selectedOrders.contains(order.clientUuid);
    card.busy = in.busy;
    return card;
}

// Calls `card` once for each order of an unfolded group, in the order of the rows. Orders in
// folded groups never reach it, though the header still counts and sums them.
std::vector<OrderListRow> OrderListModel::rowsWith(const OrderListInputs &in,
                                                   const std::function<OrderListRow(const Order &)> &card)
{
    std::vector<OrderListRow> rows;
    rows.reserve(in.orders.size() + 8);
    const AppStrings &strings = in.strings;
    for (const OrderGroup &group : OrderGrouping::group(in.orders, in.newestFirst)) {
        OrderGroupHeaderData header;
        header.groupKey = group.key;
        header.icon = group.key.startsWith(u"delivery:"_s) ? Icon::DeliveryDining
                      : group.key.startsWith(u"table:"_s)  ? Icon::TableRestaurant
                                                           : Icon::TakeoutDining;
        header.label = OrderGrouping::groupLabel(group.key, in.lookups, strings, in.directWaiter);
        header.summary = QString::number(group.count) + u' ' + strings.talons() + u" · "_s
                         + moneyText(group.totalCents, in.currency);
        header.folded = in.collapsedGroups.contains(group.key);
        rows.push_back({keyOfGroup(group.key), header});
        if (header.folded)
            continue;
        for (const std::size_t member : group.members)
            rows.push_back(card(in.orders[qsizetype(member)]));
    }
    return rows;
}

std::vector<OrderListRow> OrderListModel::rowsFor(const OrderListInputs &in)
{
    return rowsWith(in, [&in](const Order &order) {
        return OrderListRow{keyOf(order), std::make_shared<const OrderCardData>(cardFor(order, in))};
    });
}

// Brings the model to the new inputs with as little wording as possible. A card is made anew when
// the context, its order or its item count changed, and merely copied when only its tick did.
void OrderListModel::update(const OrderListInputs &inputs)
{
    // Holds the inputs shared by all cards; a change in any of them empties the kept cards. The
    // sort direction and the folded groups are not among them, because they affect only which rows
    // appear and where.
    CardContext context{inputs.strings.languageCode(), inputs.currency,      inputs.lookups.tableNames,
                        inputs.lookups.staffNames,     inputs.canPrintOrders, inputs.directWaiter,
                        inputs.busy};
    if (!_context || !(*_context == context)) {
        _wordedCards.clear();
        _context = std::move(context);
    }
    _worded = 0;
    // Each pass has its own number, and every card listed in it is stamped with that number, which
    // shows afterwards which cards were not used.
    const quint64 update = ++_updates;
    std::vector<OrderListRow> rows = rowsWith(inputs, [&](const Order &order) {
        WordedCard &kept = _wordedCards[order.clientUuid];
        const qint64 items = inputs.lookups.itemCounts.value(order.clientUuid, 0);
        // The item count is the one input of a card outside its order and the context.
        if (!kept.card || kept.itemCount != items || !(kept.card->order == order)) {
            kept.card = std::make_shared<const OrderCardData>(cardFor(order, inputs));
            kept.itemCount = items;
            ++_worded;
        } else if (const bool selected = kept.card->open && inputs.selectedOrders.contains(order.clientUuid);
                   kept.card->selected != selected) {
            // The rows already in the model share the old card, so the tick goes into a copy. The
            // new pointer also makes the comparison below see the row as possibly changed. This
            // does not count as worded.
            auto ticked = std::make_shared<OrderCardData>(*kept.card);
            ticked->selected = selected;
            kept.card = std::move(ticked);
        }
        if (kept.key.isEmpty())
            kept.key = keyOf(order);
        kept.listedBy = update;
        return OrderListRow{kept.key, kept.card};
    });
    // Drops the cards this pass did not list: orders that are gone, but also those in folded
    // groups, which are worded again when their group unfolds.
    _wordedCards.removeIf([update](const auto &entry) { return entry.value().listedBy != update; });
    // A card of the same wording is the same shared card: only the rows worded again, and the
    // headers, are compared.
    apply(std::move(rows), [](const OrderListRow &current, const OrderListRow &wanted) {
        const OrderCardData *card = wanted.card();
        return card != nullptr && current.card() == card;
    });
    // Counted from the model's own rows once the new ones are applied; headers have no card and
    // add nothing.
    _cards = 0;
    for (const OrderListRow &row : this->rows())
        _cards += row.card() != nullptr ? 1 : 0;
}

QVariant OrderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount())
        return {};
    const OrderListRow &shown = row(index.row());
    // A row made by rowsWith() holds either a card or a header, so where the card is null the
    // header can be read.
    const OrderCardData *card = shown.card();
    switch (role) {
    case KeyRole:
        return shown.key;
    case KindRole:
        return card ? CardKind : HeaderKind;
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return card ? card->title : shown.header()->label;
    default:
        return {};
    }
}
