/*
 * Turns a dialog's answer into calls on CartController; no answer changes nothing. A customer
 * answer can also update the delivery address, and a delivery answer can also attach a customer.
 * The cart at opening is only read.
 */
#include "till/customer_cart_update.h"

#include "core/phone.h"
#include "till/cart_controller.h"

namespace CustomerCartUpdate {

static std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

void applyCustomer(CartController &cart, const CartState &atOpening,
                   const std::optional<CustomerSelection> &selection)
{
    if (!selection)
        return;
    if (selection->clear) {
        cart.clearCustomer();
        return;
    }
    cart.selectCustomer(selection->id, selection->phone, selection->name, selection->marketingConsent);
    const DeliveryFields &opened = atOpening.delivery;
    // selectDelivery needs a method, which the customer's answer lacks, so the address is passed
    // on only when the cart had a delivery method at opening.
    if (opened.deliveryMethodId && selection->address && !selection->address->isEmpty()) {
        cart.selectDelivery(*opened.deliveryMethodId, opened.deliveryMethodKey.value_or(QString()),
                            opened.deliveryMethodName.value_or(QString()), selection->name,
                            selection->phone, selection->address);
    }
}

void applyDelivery(CartController &cart, const CartState &atOpening,
                   const std::optional<DeliverySelection> &selection)
{
    if (!selection)
        return;
    cart.selectDelivery(selection->methodId, selection->methodKey, selection->methodName,
                        selection->customerName, selection->phone, selection->address);
    // The delivery is already written by now; without a number only the customer step is skipped.
    if (selection->phone.isEmpty())
        return;
    // The cart's earlier customer stays attached only when the number is still that customer's.
    std::optional<qint64> customerId = selection->customerId;
    const CustomerFields &opened = atOpening.customer;
    // An id in the answer wins. Both numbers are normalised first, so a different way of writing
    // one does not detach the customer.
    if (!customerId && opened.customerId
        && normalizePhone(opened.customerPhone.value_or(QString())) == normalizePhone(selection->phone))
        customerId = opened.customerId;
    // A false answer falls back on the consent at opening, so it does not withdraw one already
    // given.
    const bool consent = selection->marketingConsent ? true : opened.marketingConsent;
    cart.selectCustomer(customerId, selection->phone, nonEmpty(selection->customerName), consent);
}

} // namespace CustomerCartUpdate
