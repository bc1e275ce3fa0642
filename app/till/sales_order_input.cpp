/*
 * Maps a cart snapshot to an order input by copying, leaving the cart unchanged. The paid form is
 * built on the open one, so lines, customer, menu and table are treated alike in both, and only
 * payment and receipt mode differ.
 */
#include "till/sales_order_input.h"

using namespace Qt::StringLiterals;

std::optional<qint64> SalesOrderInput::menuIdFor(const CartState &cart)
{
    if (cart.menuId)
        return cart.menuId;
    // Cart order decides: lines with menus none, 7, 9 give 7.
    for (const CartLineModel &line : cart.lines)
        if (line.menuId)
            return line.menuId;
    return std::nullopt;
}

OrderInput SalesOrderInput::openOrder(const CartState &cart, QString preparationPrintMode,
                                      std::optional<qint64> waiterId, bool marksDineInWithoutTable)
{
    OrderInput input;
    input.items.reserve(static_cast<std::size_t>(cart.lines.size()));
    for (const CartLineModel &line : cart.lines)
        input.items.push_back(line.toCartLine());
    input.delivery = cart.delivery;
    input.customer = cart.customer;
    // The person delivered to stands for a customer the cart does not name.
    if (!input.customer.customerName)
        input.customer.customerName = input.delivery.deliveryCustomerName;
    if (!input.customer.customerPhone)
        input.customer.customerPhone = input.delivery.deliveryPhone;
    input.menuId = menuIdFor(cart);
    input.paymentStatus = u"unpaid"_s;
    input.preparationPrintMode = std::move(preparationPrintMode);
    input.scheduledFor = cart.scheduledAt;
    // A table, or a rule that is off, leaves serviceMode at its default.
    if (!cart.tableId && marksDineInWithoutTable)
        input.serviceMode = u"dine_in"_s;
    input.tableId = cart.tableId;
    input.waiterId = waiterId;
    return input;
}

OrderInput SalesOrderInput::paidOrder(const CartState &cart, QString preparationPrintMode,
                                      std::optional<qint64> waiterId, bool marksDineInWithoutTable,
                                      const PaymentOutcome &outcome, QString receiptPrintMode,
                                      bool receiptPrintingEnabled)
{
    OrderInput input = openOrder(cart, std::move(preparationPrintMode), waiterId, marksDineInWithoutTable);
    // Must follow openOrder, which sets the status to "unpaid".
    input.applyPayment(outcome);
    input.receiptPrintMode = receiptPrintingEnabled ? std::move(receiptPrintMode) : u"none"_s;
    return input;
}
