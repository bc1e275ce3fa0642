/*
 * Builds the JSON payloads for receipts, kitchen tickets, labels, reports and test prints from
 * data already read; nothing here touches the database or the settings store. Small helpers read
 * single configuration values and decide what counts as missing, usually trying the printer's
 * local configuration first, then the terminal's "settings" section, then a fixed default. The
 * payload functions below them assign keys one by one, and that sequence is part of the result. A
 * label is derived from a finished receipt instead of being built from the order.
 */
#include "printing/ticket_payload.h"

#include "core/outside_json.h"
#include "data/local/lines_and_total.h"
#include "data/local/row_statuses.h"
#include "i18n/app_strings.h"
#include "printing/ticket_reference.h"
#include "printing/ticket_value_text.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Plain text of a configuration value; the empty text for null, lists and maps.
std::string configText(const Json &map, const char *key)
{
    const Json &value = jsonMember(map, key);
    if (value.is_string() || value.is_number() || value.is_boolean())
        return toStd(ticketValueText(value));
    return {};
}

// Only text counts, so a number stored under the key is treated as missing. The result comes back
// trimmed.
std::optional<QString> nonBlank(const Json &map, const char *key)
{
    const Json &value = jsonMember(map, key);
    if (!value.is_string())
        return std::nullopt;
    const QString trimmed = fromStd(value.get<std::string>()).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Text is not parsed, so "36" counts as absent. A float loses its fraction toward zero: 36.7 gives
// 36.
std::optional<qint64> wholeNumber(const Json &map, const char *key)
{
    const Json &value = jsonMember(map, key);
    if (value.is_number_integer())
        return value.get<qint64>();
    // A float is truncated; one outside the integer range would be undefined, so it counts as absent.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::isfinite(number) && std::fabs(number) < 9.0e15)
            return static_cast<qint64>(number);
    }
    return std::nullopt;
}

Json textOrNull(const std::optional<QString> &value)
{
    return value ? Json(toStd(*value)) : Json();
}

// The first of the values that holds some text; null when none does.
Json firstFilled(std::initializer_list<const std::optional<QString> *> values)
{
    // An empty text is passed over like a missing one: an empty delivery name with customer name
    // "Sara" gives "Sara". A text of spaces does count as filled, since nothing is trimmed here.
    for (const auto *value : values) {
        if (*value && !(*value)->isEmpty())
            return toStd(**value);
    }
    return nullptr;
}

bool hasDeliveryMethod(const Order &order)
{
    return order.deliveryMethodKey && !order.deliveryMethodKey->isEmpty();
}

Json restaurantMap(const Json &terminalConfig, bool withDescription, bool withCurrency)
{
    const Json &client = jsonSection(terminalConfig, "client");
    Json restaurant = Json::object();
    restaurant["name"] = configText(client, "name");
    if (withDescription)
        restaurant["description"] = configText(client, "description");
    restaurant["address"] = configText(client, "address");
    restaurant["phone"] = configText(client, "phone");
    if (withCurrency) {
        // The top-level currency wins over the one in "settings", and MAD stands in when both are
        // blank or not text. Callers that don't ask for a currency get no key, not a null.
        auto currency = nonBlank(terminalConfig, "currency");
        if (!currency)
            currency = nonBlank(jsonSection(terminalConfig, "settings"), "currency");
        restaurant["currency"] = toStd(currency.value_or(u"MAD"_s));
    }
    return restaurant;
}

Json imageOrNull(const Json &value)
{
    return value.is_string() ? value : Json();
}

// The image is looked up under the order's mode key, so an order with a table and no delivery
// method uses the entry "dine_in". Anything but text there gives null.
Json modeImage(const Json &terminalConfig, const Order &order)
{
    const Json &modes = jsonSection(jsonSection(terminalConfig, "images"), "modes");
    return imageOrNull(jsonMember(modes, toStd(orderModeKey(order)).c_str()));
}

// The local printer configuration's text when not blank, else the configuration setting's.
std::string headerText(const TicketConfig &config, const char *key)
{
    // A blank local text doesn't hide the setting: "  " locally and "Merci" in the settings gives
    // "Merci". Clearing the local text therefore brings the setting's text back.
    auto value = nonBlank(config.printerConfig, key);
    if (!value)
        value = nonBlank(jsonSection(config.terminalConfig, "settings"), key);
    return toStd(value.value_or(QString()));
}

// The two places use different key names for the same size. A local value that is not a number
// falls through to the setting, and 36 applies when neither has one.
qint64 arabicFontSize(const TicketConfig &config)
{
    if (const auto local = wholeNumber(config.printerConfig, "arabic_font_size"))
        return *local;
    if (const auto server = wholeNumber(jsonSection(config.terminalConfig, "settings"),
                                        "receipt_arabic_font_size"))
        return *server;
    return 36;
}

// Only a real boolean decides; a 1 or the text "true" is ignored and the next source is asked.
// With no boolean in either place the drawer switch is on.
bool drawerSwitch(const TicketConfig &config)
{
    const Json &local = jsonMember(config.printerConfig, "open_drawer");
    if (local.is_boolean())
        return local.get<bool>();
    const Json &server = jsonMember(jsonSection(config.terminalConfig, "settings"), "printer_open_drawer");
    if (server.is_boolean())
        return server.get<bool>();
    return true;
}

// Without a delivery method the answer is no, even when an address is filled in. With one, a
// configured method of the same key flagged as delivery settles it. Otherwise the address decides,
// also when the matching method is flagged false: such an order with an address is still a
// delivery, and without one it is not.
bool isDelivery(const Order &order, const Json &terminalConfig)
{
    if (!hasDeliveryMethod(order))
        return false;
    const Json &methods = jsonMember(terminalConfig, "delivery_methods");
    if (methods.is_array()) {
        const std::string key = toStd(*order.deliveryMethodKey);
        for (const Json &method : methods) {
            const Json &methodKey = jsonMember(method, "key");
            const Json &flag = jsonMember(method, "is_delivery");
            if (methodKey.is_string() && methodKey.get<std::string>() == key && flag.is_boolean()
                && flag.get<bool>())
                return true;
        }
    }
    return order.deliveryAddress && !order.deliveryAddress->isEmpty();
}

} // namespace

QString ticketCreatedAt(const QDateTime &createdAt)
{
    return createdAt.toLocalTime().toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
}

QString orderModeKey(const Order &order)
{
    // The delivery method comes first, so an order that has both a method and a table takes the
    // method's key.
    if (hasDeliveryMethod(order))
        return *order.deliveryMethodKey;
    return order.tableId ? u"dine_in"_s : u"takeaway"_s;
}

std::vector<qint64> lineOptionIds(const OrderItem &line)
{
    const Json ids = parseOutsideJson(line.optionIdsJson);
    std::vector<qint64> result;
    if (!ids.is_array())
        return result;
    // Other entries are skipped without rejecting the list: [3, "4", 5.0, 7] gives 3 and 7. Order
    // and duplicates are kept, so an option listed twice is also named twice.
    for (const Json &id : ids) {
        if (id.is_number_integer())
            result.push_back(id.get<qint64>());
    }
    return result;
}

Json lineOptionNames(const OrderItem &line, const QHash<qint64, QString> &optionNames)
{
    Json names = Json::array();
    for (const qint64 id : lineOptionIds(line)) {
        const auto it = optionNames.constFind(id);
        if (it != optionNames.constEnd())
            names.push_back(toStd(*it));
    }
    // The comment goes into the same list as the options, always last, and a blank one adds
    // nothing.
    if (line.comment) {
        const QString comment = line.comment->trimmed();
        if (!comment.isEmpty())
            names.push_back(toStd(comment));
    }
    return names;
}

Json receiptPayload(const TicketOrderData &data, const TicketConfig &config,
                    std::optional<qint64> copyNumber)
{
    const Order &o = data.order;
    const Json &terminalConfig = config.terminalConfig;
    const Json &images = jsonSection(terminalConfig, "images");
    const bool delivery = isDelivery(o, terminalConfig);

    Json items = Json::array();
    for (const OrderItem &line : data.lines) {
        Json item = Json::object();
        item["name"] = toStd(line.name);
        item["quantity"] = line.quantity;
        // A line without a stored total prints null, which stays distinct from a total of zero.
        item["line_total"] = line.lineTotalCents ? centsToJson(*line.lineTotalCents) : Json();
        item["options"] = lineOptionNames(line, data.optionNames);
        items.push_back(std::move(item));
    }

    Json order = Json::object();
    order["reference"] = toStd(ticketReference(config.ticketNumberMode, o.serverNumber, o.localNumber));
    order["table"] = textOrNull(data.tableName);
    order["waiter"] = textOrNull(data.waiterName);
    order["mode"] = textOrNull(o.deliveryMethodName);
    order["is_delivery"] = delivery;
    // An order at a table that is not a delivery has both flags false, so pickup is what remains:
    // no delivery and no table.
    order["is_pickup"] = !delivery && !o.tableId;
    // The delivery contact is preferred and the customer's own details fill the gap, name and
    // phone each on their own. One can come from the delivery while the other comes from the
    // customer.
    order["customer_name"] = firstFilled({&o.deliveryCustomerName, &o.customerName});
    order["phone"] = firstFilled({&o.deliveryPhone, &o.customerPhone});
    order["address"] = textOrNull(o.deliveryAddress);
    order["created_at"] = toStd(ticketCreatedAt(o.createdAt));
    order["items"] = std::move(items);
    order["total"] = centsToJson(o.totalCents);
    order["paid"] = RowStatus::isPaid(o);
    order["payment_method"] = textOrNull(o.paymentMethod);
    order["note"] = textOrNull(o.note);
    order["copy_number"] = copyNumber ? Json(*copyNumber) : Json();

    const Json &chosen = jsonMember(config.printerConfig, "print_language");
    // Any text is taken as the language once trimmed, with no check against a list as testPayload
    // does; a value that is not text gives French.
    const QString language = chosen.is_string() ? fromStd(chosen.get<std::string>()).trimmed() : u"fr"_s;
    // The warning key exists only when it is needed, so an order without a warning gives the same
    // JSON text whatever the language's wording is.
    if (LinesAndTotal::warned(o, data.lines))
        order["lines_warning"] = toStd(AppStrings::of(language).orderLinesDamaged());
    // The drawer opens only for payments that involve cash, and then only if the switch allows it.
    // An order without a payment method compares unequal to both texts and leaves it shut.
    const bool cashInDrawer = o.paymentMethod == u"cash" || o.paymentMethod == u"mixed";

    Json payload = Json::object();
    payload["type"] = "receipt";
    payload["logo"] = imageOrNull(jsonMember(images, "logo"));
    payload["mode"] = modeImage(terminalConfig, o);
    payload["header"] = headerText(config, "receipt_header");
    payload["footer"] = headerText(config, "receipt_footer");
    payload["language"] = toStd(language);
    payload["arabic_font_size"] = arabicFontSize(config);
    payload["restaurant"] = restaurantMap(terminalConfig, true, true);
    payload["order"] = std::move(order);
    payload["open_drawer"] = cashInDrawer && drawerSwitch(config);
    return payload;
}

Json preparationPayload(const TicketOrderData &data, const TicketConfig &config, qint64 copyNumber)
{
    const Order &o = data.order;

    Json items = Json::array();
    // Kitchen lines carry no prices. They go to the top level of the payload, while a receipt
    // keeps its lines inside "order".
    for (const OrderItem &line : data.lines) {
        Json item = Json::object();
        item["name"] = toStd(line.name);
        item["quantity"] = line.quantity;
        item["options"] = lineOptionNames(line, data.optionNames);
        items.push_back(std::move(item));
    }

    // Unlike the receipt, the kitchen sees only the delivery contact, never the customer's own.
    Json order = Json::object();
    order["reference"] = toStd(ticketReference(config.ticketNumberMode, o.serverNumber, o.localNumber));
    order["local_reference"] = toStd(o.localNumber.value_or(QString()).trimmed());
    // This one asks for the server form whatever numbering mode is configured, so the ticket
    // carries both references beside the configured one.
    order["server_reference"] = toStd(ticketReference(u"server"_s, o.serverNumber));
    order["copy_number"] = copyNumber;
    order["table"] = textOrNull(data.tableName);
    order["waiter"] = textOrNull(data.waiterName);
    order["mode"] = textOrNull(o.deliveryMethodName);
    order["customer_name"] = textOrNull(o.deliveryCustomerName);
    order["phone"] = textOrNull(o.deliveryPhone);
    order["address"] = textOrNull(o.deliveryAddress);
    order["created_at"] = toStd(ticketCreatedAt(o.createdAt));
    order["note"] = textOrNull(o.note);
    // The kitchen's ticket is printed as plain text, in French as its own words are.
    if (LinesAndTotal::warned(o, data.lines))
        order["lines_warning"] = toStd(AppStrings::of(u"fr"_s).orderLinesDamaged());

    Json printer = Json::object();
    printer["name"] = "Préparation";

    Json payload = Json::object();
    payload["type"] = "preparation";
    payload["printer"] = std::move(printer);
    payload["mode"] = modeImage(config.terminalConfig, o);
    payload["restaurant"] = restaurantMap(config.terminalConfig, true, false);
    payload["order"] = std::move(order);
    payload["items"] = std::move(items);
    payload["open_drawer"] = false;
    return payload;
}

// Takes the receipt by value because it is changed in place; a caller that still needs its receipt
// must pass a copy.
Json labelPayloadFromReceipt(Json receipt)
{
    receipt["type"] = "label";
    const Json &lines = jsonMember(jsonMember(receipt, "order"), "items");
    // The conditional makes a copy of the lines before the new key is inserted. That order
    // matters, as `lines` points into the very map being extended, and inserting a key may move
    // its members.
    receipt["items"] = lines.is_array() ? lines : Json::array();
    return receipt;
}

Json reportPayload(const QString &type, const Json &terminalConfig, Json report)
{
    Json payload = Json::object();
    payload["type"] = toStd(type);
    // Reports carry the currency but not the restaurant's description.
    payload["restaurant"] = restaurantMap(terminalConfig, false, true);
    payload["report"] = std::move(report);
    payload["open_drawer"] = false;
    return payload;
}

Json testPayload(const TicketConfig &config)
{
    QString language = u"fr"_s;
    if (const Json &local = jsonMember(config.printerConfig, "print_language"); local.is_string()) {
        const QString chosen = fromStd(local.get<std::string>()).trimmed();
        // Only these three languages are accepted; any other text, an empty one included, leaves
        // the test page in French.
        if (chosen == u"fr" || chosen == u"ar" || chosen == u"en")
            language = chosen;
    }

    Json payload = Json::object();
    payload["type"] = "test";
    payload["language"] = toStd(language);
    payload["arabic_font_size"] = arabicFontSize(config);
    payload["restaurant"] = restaurantMap(config.terminalConfig, true, false);
    payload["header"] = headerText(config, "receipt_header");
    payload["footer"] = headerText(config, "receipt_footer");
    payload["message"] = toStd(AppStrings::of(language).testPrint());
    payload["open_drawer"] = false;
    if (config.useServerLayout) {
        const Json &local = jsonMember(config.printerConfig, "printer_layout");
        // The setting's layout is used only when the local one is null. A local value of another
        // wrong type, such as a text, still blocks the setting, and the payload then has no
        // "layout" key.
        const Json &layout = local.is_null()
            ? jsonMember(jsonSection(config.terminalConfig, "settings"), "printer_layout")
            : local;
        if (layout.is_object())
            payload["layout"] = layout;
    }
    return payload;
}
