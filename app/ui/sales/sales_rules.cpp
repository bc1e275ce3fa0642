/*
 * Derives what the sales screen displays from a staff map, a configuration and a cart: amounts,
 * labels, pickup or delivery lines, button states and context chips. Settings are read leniently,
 * so a value of an unexpected type gives a default instead of an error. The methods are const and
 * work on the copies taken at construction, so a changed member or configuration needs a new
 * object. cartIsRealDelivery is the shared test behind the fulfilment lines and their icon, which
 * must agree.
 */
#include "ui/sales/sales_rules.h"

#include "core/money.h"
#include "core/staff_rights.h"
#include "ui/kit/money_text.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString stringOrEmpty(const Json &value)
{
    return value.is_string() ? fromStd(value.get<std::string>()) : QString();
}

QString orEmpty(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

// A copy of a configuration list keeping its objects; anything else gives an empty list.
Json objectList(const Json &value)
{
    Json list = Json::array();
    if (!value.is_array())
        return list;
    for (const Json &element : value) {
        // Callers can read members of the entries without checking their type again. The order is
        // kept, which matters where the first match wins.
        if (element.is_object())
            list.push_back(element);
    }
    return list;
}

// A setting shown unless it is the boolean false.
bool shownUnlessFalse(const Json &config, const char *key)
{
    const Json &value = jsonMember(jsonMember(config, "settings"), key);
    // The number 0 or the text "false" is not a boolean, so it leaves the setting shown.
    return !(value.is_boolean() && !value.get<bool>());
}

} // namespace

// Members are initialised in the order they are declared, so _taking reads the filled _staff and
// not the moved-from parameter; keep _staff declared first. After the body, staff() holds an
// object or nothing, and contextChips relies on that.
SalesRules::SalesRules(std::optional<Json> staff, Json config, AppStrings strings)
    : _staff(std::move(staff)), _config(std::move(config)), _strings(std::move(strings)), _taking(_staff)
{
    if (_staff && !_staff->is_object())
        _staff.reset();
}

QString SalesRules::currency() const
{
    const Json &value = jsonMember(_config, "currency");
    return value.is_string() ? fromStd(value.get<std::string>()) : u"MAD"_s;
}

Json SalesRules::currencies() const
{
    return objectList(jsonMember(_config, "currencies"));
}

// The first entry with the base currency's code decides, even when its decimals cannot be read. A
// value of 3 gives 3 and 2.7 is cut to 2, while -1, a text or no matching entry gives the default
// of 2.
int SalesRules::baseDecimals() const
{
    const QString code = currency();
    for (const Json &entry : currencies()) {
        if (stringOrEmpty(jsonMember(entry, "code")) != code)
            continue;
        const Json &decimals = jsonMember(entry, "decimals");
        if (!decimals.is_number())
            return 2;
        const double value = decimals.get<double>();
        // A count of decimals outside what an amount can show reads as unreadable.
        if (!std::isfinite(value) || value < 0 || value > Money::kMaxDecimalDigits)
            return 2;
        return static_cast<int>(value);
    }
    return 2;
}

Json SalesRules::deliveryMethods() const
{
    return objectList(jsonMember(_config, "delivery_methods"));
}

QString SalesRules::money(std::optional<qint64> cents) const
{
    // An absent amount is written as zero.
    return isolatedAmount(Money::format(cents.value_or(0), currency(), baseDecimals(), _locale()));
}

QString SalesRules::signedMoney(qint64 cents) const
{
    if (cents < 1)
        return money(cents);
    // Set apart with the amount: in a right-to-left line a plus at its start would otherwise be
    // drawn after it.
    return isolatedAmount(u"+"_s + Money::format(cents, currency(), baseDecimals(), _locale()));
}

QString SalesRules::_locale() const
{
    return _strings.languageCode() == u"ar"_s ? u"ar_MA"_s : u"fr_MA"_s;
}

bool SalesRules::showHoldOrder() const
{
    return shownUnlessFalse(_config, "show_hold_order");
}

bool SalesRules::showSendToKitchen() const
{
    return shownUnlessFalse(_config, "show_send_to_kitchen");
}

bool SalesRules::schedulingEnabled() const
{
    const Json &enabled = jsonMember(jsonMember(jsonMember(_config, "settings"), "scheduled_orders"), "enabled");
    return enabled.is_boolean() ? enabled.get<bool>() : true;
}

// Without a method this is no delivery, whatever address the cart holds. A configured method
// flagged is_delivery settles it; otherwise the address does, so method 4 with the flag false is
// still a delivery once an address is filled in.
bool SalesRules::cartIsRealDelivery(const CartState &cart) const
{
    if (!cart.delivery.deliveryMethodId)
        return false;
    for (const Json &method : deliveryMethods()) {
        const Json &id = jsonMember(method, "id");
        // Compared as doubles, so an id configured as 4 or as 4.0 matches method 4.
        if (!id.is_number() || id.get<double>() != static_cast<double>(*cart.delivery.deliveryMethodId))
            continue;
        const Json &isDelivery = jsonMember(method, "is_delivery");
        if (isDelivery.is_boolean() && isDelivery.get<bool>())
            return true;
        break;
    }
    return !orEmpty(cart.delivery.deliveryAddress).isEmpty();
}

// The cart's customer goes before the delivery fields, separately for name and phone: a customer
// with a name and no phone is listed with the delivery phone.
QStringList SalesRules::fulfillmentLines(const CartState &cart) const
{
    const DeliveryFields &delivery = cart.delivery;
    const QString customerName = orEmpty(cart.customer.customerName);
    const QString customerPhone = orEmpty(cart.customer.customerPhone);
    const QString name = !customerName.isEmpty() ? customerName : orEmpty(delivery.deliveryCustomerName);
    const QString phone = !customerPhone.isEmpty() ? customerPhone : orEmpty(delivery.deliveryPhone);
    QStringList lines;
    const auto addIfAny = [&lines](const QString &text) {
        if (!text.isEmpty())
            lines << text;
    };
    if (cartIsRealDelivery(cart)) {
        lines << (delivery.deliveryMethodName ? *delivery.deliveryMethodName : _strings.delivery());
        addIfAny(name);
        addIfAny(phone);
        addIfAny(orEmpty(delivery.deliveryAddress));
        return lines;
    }
    // A method can still be set here when it is not a real delivery; it then counts as pickup even
    // if the cart has a table.
    if (!cart.tableId || delivery.deliveryMethodId) {
        lines << _strings.pickupOnSite();
        const QString method = orEmpty(delivery.deliveryMethodName);
        if (!method.isEmpty() && method != _strings.takeAway())
            lines << method;
        addIfAny(name);
        addIfAny(phone);
        return lines;
    }
    if (!cart.hasCustomer())
        return lines;
    addIfAny(name);
    addIfAny(phone);
    return lines;
}

// Makes the same tests in the same order as fulfillmentLines, so the icon fits the lines beside
// it; a change to one belongs in the other.
SalesRules::FulfillmentIcon SalesRules::fulfillmentIcon(const CartState &cart) const
{
    if (cartIsRealDelivery(cart))
        return FulfillmentIcon::Delivery;
    if (!cart.tableId || cart.delivery.deliveryMethodId)
        return FulfillmentIcon::Shop;
    return FulfillmentIcon::Person;
}

// A delivery method goes before a table. With neither, the button says take-away if the member may
// sell off-premise, and otherwise names the table still to be chosen.
QString SalesRules::destinationLabel(const CartState &cart) const
{
    if (cart.delivery.deliveryMethodId)
        return cart.delivery.deliveryMethodName ? *cart.delivery.deliveryMethodName : _strings.delivery();
    if (!cart.tableId && _taking.canUseOffPremise())
        return _strings.takeAway();
    return _strings.table();
}

QString SalesRules::customerLabel(const CartState &cart)
{
    if (!orEmpty(cart.customer.customerName).isEmpty())
        return *cart.customer.customerName;
    if (!orEmpty(cart.customer.customerPhone).isEmpty())
        return *cart.customer.customerPhone;
    return u"Client"_s;
}

SalesRules::PanelState SalesRules::panelState(const CartState &cart, bool busy) const
{
    // With one line in the cart and busy set, checkout, hold, send and schedule are disabled, as
    // are destination and customer, while clear stays enabled because it depends on the cart
    // alone.
    const bool ready = !cart.isEmpty() && !busy;
    PanelState state;
    state.scheduleShown = !cart.tableId && _taking.canUseOffPremise() && schedulingEnabled();
    state.scheduleEnabled = ready;
    state.sendShown = showSendToKitchen();
    state.sendEnabled = ready;
    state.holdShown = showHoldOrder();
    state.holdEnabled = ready;
    state.clearEnabled = !cart.isEmpty();
    state.checkoutEnabled = ready;
    state.destinationEnabled = !busy;
    state.customerEnabled = !busy;
    return state;
}

// Gives four chips, or five with the contact. Going from four to five makes SalesContextBar build
// its row again, while a new value in the same kinds only changes texts.
QList<SalesRules::ContextChip> SalesRules::contextChips(const CartState &cart, const std::optional<QString> &tableName,
                                                        std::optional<qint64> sessionNumber,
                                                        const std::optional<QString> &dayDate) const
{
    using Kind = ContextChip::Kind;
    QList<ContextChip> chips;
    if (!cart.delivery.deliveryMethodId) {
        QString value;
        // A known name goes before the id; table 7 without a name reads as the table word followed
        // by 7.
        if (tableName)
            value = *tableName;
        else if (!cart.tableId)
            value = _strings.takeAway();
        else
            value = _strings.table() + u' ' + QString::number(*cart.tableId);
        chips.append({Kind::Table, _strings.table(), value});
    } else {
        chips.append({Kind::Delivery, _strings.delivery(), cart.delivery.deliveryMethodName.value_or(u"—"_s)});
    }
    QString waiter = u"—"_s;
    if (_staff) {
        waiter = stringOrEmpty(jsonMember(*_staff, "name"));
        if (const auto id = staffIdOf(_staff))
            waiter += u" #"_s + QString::number(*id);
    }
    chips.append({Kind::Waiter, _strings.waiter(), waiter});
    const QString name = orEmpty(cart.delivery.deliveryCustomerName);
    const QString phone = orEmpty(cart.delivery.deliveryPhone);
    if (cart.delivery.deliveryMethodId && (!name.isEmpty() || !phone.isEmpty()))
        chips.append({Kind::Contact, name.isEmpty() ? _strings.customerName() : name, phone.isEmpty() ? u"—"_s : phone});
    chips.append({Kind::Session, _strings.session(), sessionNumber ? QString::number(*sessionNumber) : u"—"_s});
    chips.append({Kind::Day, _strings.day(), dayDate ? *dayDate : _strings.noDay()});
    return chips;
}
