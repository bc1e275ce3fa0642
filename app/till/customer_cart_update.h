#pragma once

#include "till/cart_state.h"
#include "till/customer_selection.h"
#include "till/delivery_selection.h"

#include <optional>

class CartController;

// What the sales screen writes into the cart when the customer or delivery dialog answers. Both
// read the cart as it was when the dialog opened, since the answer may come much later.
namespace CustomerCartUpdate {

void applyCustomer(CartController &cart, const CartState &atOpening,
                   const std::optional<CustomerSelection> &selection);
void applyDelivery(CartController &cart, const CartState &atOpening,
                   const std::optional<DeliverySelection> &selection);

} // namespace CustomerCartUpdate
