/*
 * Turns orders, payments, sessions and business days into the JSON objects queued as operations.
 * Each public builder fills an empty object key by key and returns it; nothing is stored or sent
 * here, and the builders share no state. Optional values follow one of two paths: `optionalText`
 * and `optionalInteger` keep the key and write null, while a key behind an `if` is left out.
 * Doubles go through `number`, which throws on NaN or infinity and so abandons the half-built
 * payload. Times are written by `isoUtc`.
 */
#include "outbox_payloads.h"

#include "core/errors.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace OutboxPayloads {

namespace {

// nlohmann would write NaN or infinity as null: refuse instead, so the caller's transaction rolls back.
Json number(double value, const char *key)
{
    // The key travels into the message, so a refusal tells which field held the bad value.
    if (!std::isfinite(value))
        throw InvalidDataError(u"The value of \""_s + QString::fromLatin1(key)
                               + u"\" is not a finite number."_s);
    return value;
}

// A default `Json` is null, so the caller's key stays in the payload: an order without a payment
// method carries "payment_method": null.
Json optionalText(const std::optional<QString> &value)
{
    return value ? Json(toStd(*value)) : Json();
}

// The integer counterpart of `optionalText`: an absent value becomes null, while a stored 0 is
// still written as 0.
Json optionalInteger(const std::optional<qint64> &value)
{
    return value ? Json(*value) : Json();
}

// An empty text counts as absent. Nothing is trimmed, so a single space counts as text.
bool hasText(const std::optional<QString> &value) { return value && !value->isEmpty(); }

// Starting from an explicit array makes a line without options carry []; a default `Json` would
// give null. Order and duplicates are kept as given.
Json optionIds(const QList<qint64> &options)
{
    Json list = Json::array();
    for (qint64 id : options)
        list.push_back(id);
    return list;
}

// Writes one part per positive amount, cash before card. Cash 500 and card 700 give two parts;
// cash 500 and card 0 give the cash part alone.
void addPayments(Json &payload, qint64 cashCents, qint64 cardCents)
{
    // With nothing positive to report, the key is left out instead of holding an empty list.
    if (cashCents <= 0 && cardCents <= 0)
        return;
    Json parts = Json::array();
    if (cashCents > 0)
        parts.push_back(Json{{"method", "cash"}, {"amount", centsToJson(cashCents)}});
    if (cardCents > 0)
        parts.push_back(Json{{"method", "card"}, {"amount", centsToJson(cardCents)}});
    payload["payments"] = std::move(parts);
}

// The three values are independent: each is written when present, whether or not the others are. A
// non-finite amount or rate throws, and the caller's partly filled payload is lost with the
// exception.
void addForeignCurrency(Json &payload, const std::optional<QString> &currency,
                        std::optional<double> amount, std::optional<double> rate)
{
    if (currency)
        payload["paid_currency"] = toStd(*currency);
    if (amount)
        payload["paid_amount"] = number(*amount, "paid_amount");
    if (rate)
        payload["exchange_rate"] = number(*rate, "exchange_rate");
}

} // namespace

// The conversion has to come first, because the quoted Z in the format is literal text and
// converts nothing: 14:00 at +02:00 becomes 12:00:00.000Z. An invalid time yields an empty string.
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"_s);
}

// `order` supplies the identity, reference, menu, total and time; the rest comes from `input`.
// Menu, table and waiter are written even when unknown, as null.
Json orderCreated(const OrderInput &input, const OrderCreated &order)
{
    Json payload = Json::object();
    payload["client_uuid"] = toStd(order.clientUuid);
    payload["menu_id"] = optionalInteger(order.menuId);
    payload["table_id"] = optionalInteger(input.tableId);
    payload["local_reference"] = toStd(order.localReference);
    payload["waiter_id"] = optionalInteger(input.waiterId);
    payload["note"] = nullptr;
    const DeliveryFields &delivery = input.delivery;
    // The method's id and key need only be present, whereas name, phone and address must also be
    // non-empty to be written.
    if (delivery.deliveryMethodId)
        payload["delivery_method_id"] = *delivery.deliveryMethodId;
    if (delivery.deliveryMethodKey)
        payload["delivery_method_key"] = toStd(*delivery.deliveryMethodKey);
    if (hasText(delivery.deliveryCustomerName))
        payload["delivery_customer_name"] = toStd(*delivery.deliveryCustomerName);
    if (hasText(delivery.deliveryPhone))
        payload["delivery_phone"] = toStd(*delivery.deliveryPhone);
    if (hasText(delivery.deliveryAddress))
        payload["delivery_address"] = toStd(*delivery.deliveryAddress);
    const CustomerFields &customer = input.customer;
    if (hasText(customer.customerPhone))
        payload["customer_phone"] = toStd(*customer.customerPhone);
    if (hasText(customer.customerName))
        payload["customer_name"] = toStd(*customer.customerName);
    // The key is written as true or not at all; false never appears.
    if (customer.marketingConsent)
        payload["marketing_consent"] = true;
    if (input.receiptPrintMode)
        payload["receipt_print_mode"] = toStd(*input.receiptPrintMode);
    payload["preparation_print_mode"] = toStd(input.preparationPrintMode);
    if (input.serviceMode)
        payload["service_mode"] = toStd(*input.serviceMode);
    if (input.scheduledFor)
        payload["scheduled_for"] = toStd(isoUtc(*input.scheduledFor));
    payload["payment_status"] = toStd(input.paymentStatus);
    payload["payment_method"] = optionalText(input.paymentMethod);
    // A total of zero or less is left out, so a missing "total" does not mean that the order has
    // no lines.
    if (order.totalCents > 0)
        payload["total"] = centsToJson(order.totalCents);
    addPayments(payload, input.cashCents, input.cardCents);
    addForeignCurrency(payload, input.paidCurrency, input.paidAmount, input.exchangeRate);
    payload["occurred_at"] = toStd(isoUtc(order.occurredAt));
    Json items = Json::array();
    for (const CartLine &line : input.items) {
        Json item = Json::object();
        item["menu_item_id"] = optionalInteger(line.menuItemId);
        item["quantity"] = line.quantity;
        // Weight and unit are added when the line has them, and the weight must be finite or the
        // whole order is refused.
        if (line.weight)
            item["weight"] = number(*line.weight, "weight");
        if (line.unit)
            item["unit"] = toStd(*line.unit);
        item["options"] = optionIds(line.options);
        items.push_back(std::move(item));
    }
    payload["items"] = std::move(items);
    return payload;
}

// In contrast to `orderCreated`, the payment method and both print modes are plain texts here, so
// their keys are present in each payload.
Json orderPaid(const QString &clientUuid, const OrderPayment &payment, const QDateTime &occurredAt)
{
    Json payload = Json::object();
    payload["client_uuid"] = toStd(clientUuid);
    payload["payment_method"] = toStd(payment.paymentMethod);
    payload["receipt_print_mode"] = toStd(payment.receiptPrintMode);
    payload["preparation_print_mode"] = toStd(payment.preparationPrintMode);
    addPayments(payload, payment.cashCents, payment.cardCents);
    addForeignCurrency(payload, payment.paidCurrency, payment.paidAmount, payment.exchangeRate);
    payload["occurred_at"] = toStd(isoUtc(occurredAt));
    return payload;
}

// Delivery and customer details are copied from `source`, while the new order's identity, table
// and lines come from the caller.
Json orderSplit(const Order &source, const QString &targetClientUuid, const QString &localReference,
                std::optional<qint64> tableId, const QString &preparationPrintMode,
                const std::vector<CartLine> &lines, const QDateTime &occurredAt)
{
    Json payload = Json::object();
    payload["source_client_uuid"] = toStd(source.clientUuid);
    payload["target_client_uuid"] = toStd(targetClientUuid);
    payload["local_reference"] = toStd(localReference);
    if (tableId)
        payload["table_id"] = *tableId;
    if (source.deliveryMethodId)
        payload["delivery_method_id"] = *source.deliveryMethodId;
    // Presence alone decides for the copied texts, so an empty one is still written, unlike in
    // `orderCreated`.
    if (source.deliveryCustomerName)
        payload["delivery_customer_name"] = toStd(*source.deliveryCustomerName);
    if (source.deliveryPhone)
        payload["delivery_phone"] = toStd(*source.deliveryPhone);
    if (source.deliveryAddress)
        payload["delivery_address"] = toStd(*source.deliveryAddress);
    if (source.customerPhone)
        payload["customer_phone"] = toStd(*source.customerPhone);
    if (source.customerName)
        payload["customer_name"] = toStd(*source.customerName);
    if (source.marketingConsent)
        payload["marketing_consent"] = true;
    payload["preparation_print_mode"] = toStd(preparationPrintMode);
    // The list goes under "lines", where `orderCreated` uses "items".
    Json moved = Json::array();
    for (const CartLine &line : lines) {
        Json item = Json::object();
        item["menu_item_id"] = optionalInteger(line.menuItemId);
        item["quantity"] = line.quantity;
        item["options"] = optionIds(line.options);
        moved.push_back(std::move(item));
    }
    payload["lines"] = std::move(moved);
    payload["occurred_at"] = toStd(isoUtc(occurredAt));
    return payload;
}

// Sources keep the order of the list, and an empty list is written as []. The table is mentioned
// only when one is given.
Json orderMerged(const QString &targetClientUuid, const QStringList &sourceClientUuids,
                 std::optional<qint64> tableId, const QDateTime &occurredAt)
{
    Json payload = Json::object();
    payload["target_client_uuid"] = toStd(targetClientUuid);
    Json sources = Json::array();
    for (const QString &uuid : sourceClientUuids)
        sources.push_back(toStd(uuid));
    payload["source_client_uuids"] = std::move(sources);
    if (tableId)
        payload["table_id"] = *tableId;
    payload["occurred_at"] = toStd(isoUtc(occurredAt));
    return payload;
}

Json dayOpened(const QString &clientUuid, const QDateTime &occurredAt)
{
    Json payload = Json::object();
    payload["client_uuid"] = toStd(clientUuid);
    payload["occurred_at"] = toStd(isoUtc(occurredAt));
    return payload;
}

Json sessionOpened(const QString &clientUuid, qint64 waiterId, const QDateTime &occurredAt)
{
    Json payload = Json::object();
    payload["client_uuid"] = toStd(clientUuid);
    payload["waiter_id"] = waiterId;
    payload["occurred_at"] = toStd(isoUtc(occurredAt));
    return payload;
}

Json sessionClosed(const QString &clientUuid, qint64 waiterId, bool printReport,
                   std::optional<double> countedCash, const std::optional<QString> &closeNote,
                   const QDateTime &occurredAt)
{
    Json payload = Json::object();
    payload["client_uuid"] = toStd(clientUuid);
    payload["waiter_id"] = waiterId;
    payload["print_report"] = printReport;
    // Presence is tested, not the value, so a counted 0.0 is sent and stays distinct from a drawer
    // that was not counted.
    if (countedCash)
        payload["counted_cash"] = number(*countedCash, "counted_cash");
    if (closeNote) {
        // Trimming comes before the emptiness test, so a note of blanks drops the key and "  short
        // 5 " is sent as "short 5".
        const QString note = closeNote->trimmed();
        if (!note.isEmpty())
            payload["close_note"] = toStd(note);
    }
    payload["occurred_at"] = toStd(isoUtc(occurredAt));
    return payload;
}

// The session id is written every time and the client UUID only when it has text, so a session
// without a UUID can still be closed.
Json sessionClosedById(const std::optional<QString> &clientUuid, qint64 sessionId, qint64 waiterId,
                       bool printReport, const QDateTime &occurredAt)
{
    Json payload = Json::object();
    if (hasText(clientUuid))
        payload["client_uuid"] = toStd(*clientUuid);
    payload["session_id"] = sessionId;
    payload["waiter_id"] = waiterId;
    payload["print_report"] = printReport;
    payload["occurred_at"] = toStd(isoUtc(occurredAt));
    return payload;
}

Json dayClosed(const QString &clientUuid, bool printReport, const QDateTime &occurredAt)
{
    Json payload = Json::object();
    payload["client_uuid"] = toStd(clientUuid);
    payload["print_report"] = printReport;
    payload["occurred_at"] = toStd(isoUtc(occurredAt));
    return payload;
}

} // namespace OutboxPayloads
