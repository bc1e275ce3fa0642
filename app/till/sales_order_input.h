#pragma once

#include "till/cart_state.h"
#include "data/local/order_inputs.h"

#include <QString>

#include <optional>

// How a cart snapshot becomes the input of order creation, the same for a sale, a held order and
// an order sent to preparation; a sale then adds its payment.
class SalesOrderInput final
{
public:
    // The cart's menu, else the menu of the first line that has one, else none.
    [[nodiscard]] static std::optional<qint64> menuIdFor(const CartState &cart);

    // An unpaid order ("unpaid", no payment fields). An order without a table is marked eaten in
    // when the staff member's rules say so.
    [[nodiscard]] static OrderInput openOrder(const CartState &cart, QString preparationPrintMode,
                                              std::optional<qint64> waiterId, bool marksDineInWithoutTable);

    // A sale paid at checkout: the open order plus the outcome's payment and the receipt print
    // mode ("direct" or "agent" when receipts are printed, else "none").
    [[nodiscard]] static OrderInput paidOrder(const CartState &cart, QString preparationPrintMode,
                                              std::optional<qint64> waiterId, bool marksDineInWithoutTable,
                                              const PaymentOutcome &outcome, QString receiptPrintMode,
                                              bool receiptPrintingEnabled);
};
