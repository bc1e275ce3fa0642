/*
 * Decides what the order details dialog may offer and works out its size, option ids and line
 * amounts. The functions keep no state: offer() combines the two permission checks with the
 * order's paid state and the inputs the dialog collected. Staff and configuration data are read
 * leniently, so a missing or malformed flag permits the action.
 */
#include "order_details_rules.h"

#include "core/outside_json.h"
#include "core/staff_rights.h"
#include "data/local/row_statuses.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

bool OrderDetailsRules::mayTakePayment(const std::optional<Json> &staff)
{
    // A known role decides before the flag is looked at: a cashier may take payment even when the
    // flag says false.
    const std::string role = staffRoleOf(staff);
    if (role == "waiter")
        return false;
    if (role == "cashier" || role == "manager")
        return true;
    if (!staff || !staff->is_object())
        return true;
    const auto flag = staff->find("can_accept_payment");
    // Only a real boolean false forbids; the text "false" does not.
    return !(flag != staff->end() && flag->is_boolean() && !flag->get<bool>());
}

bool OrderDetailsRules::maySendToPreparation(const std::optional<Json> &staff, const Json &config)
{
    if (staffRoleOf(staff) == "waiter")
        return false;
    if (!config.is_object())
        return true;
    const auto settings = config.find("settings");
    if (settings == config.end() || !settings->is_object())
        return true;
    const auto flag = settings->find("show_send_to_kitchen");
    return !(flag != settings->end() && flag->is_boolean() && !flag->get<bool>());
}

OrderDetailsOffer OrderDetailsRules::offer(const std::optional<Json> &staff, const Json &config, const Order &order,
                                           const OrderDetailsInputs &inputs)
{
    const bool pay = mayTakePayment(staff);
    const bool paid = RowStatus::isPaid(order);
    OrderDetailsOffer offer;
    // Checkout needs an unpaid order and the receipt a paid one, so the two are never offered
    // together.
    offer.checkout = pay && !paid && inputs.hasCheckout;
    offer.printNow = pay && paid && inputs.hasPrintReceipt;
    offer.printLabels = inputs.hasPrintLabels;
    offer.sendToPreparation = maySendToPreparation(staff, config) && inputs.showSendToPreparation && inputs.loaded
                              && inputs.preparationPrintMode == u"local"_s && !inputs.preparationQueued;
    return offer;
}

QSize OrderDetailsRules::contentSize(QSize screen)
{
    // A 519 by 600 screen gives 479 by 330. Below 40 wide the result would be negative, hence the
    // clamp to 0.
    const int width = screen.width() >= 520 ? 460 : screen.width() - 40;
    const int height = screen.height() >= 700 ? 460 : static_cast<int>(screen.height() * 0.55);
    return {qMax(0, width), qMax(0, height)};
}

QList<qint64> OrderDetailsRules::optionIds(const QString &json)
{
    // Read leniently: stored text that is not JSON reads as no options.
    const Json decoded = parseOutsideJson(json);
    QList<qint64> ids;
    if (!decoded.is_array())
        return ids;
    for (const Json &value : decoded) {
        if (!value.is_number())
            continue;
        qint64 id = 0;
        if (value.is_number_float()) {
            const double number = value.get<double>();
            // An id that cannot be an integer names no option.
            if (!std::isfinite(number) || std::fabs(number) >= 9.0e18)
                continue;
            // Fractions are cut off and repeats dropped below: [3, 5.9, "7", 3] gives 3 and 5.
            id = static_cast<qint64>(std::trunc(number));
        } else if (value.is_number_unsigned()) {
            const auto number = value.get<quint64>();
            // Skipped, since the cast would turn it into a negative id.
            if (number > quint64(std::numeric_limits<qint64>::max()))
                continue;
            id = static_cast<qint64>(number);
        } else {
            id = value.get<qint64>();
        }
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

qint64 OrderDetailsRules::lineAmount(const OrderItem &item)
{
    // A stored total wins even when it is 0; otherwise 3 pieces at 250 cents make 750, and a
    // missing price counts as 0.
    if (item.lineTotalCents)
        return *item.lineTotalCents;
    return item.quantity * item.unitPriceCents.value_or(0);
}
