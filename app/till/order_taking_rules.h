#pragma once

#include "core/json.h"
#include "till/cart_state.h"

#include <optional>

// The signed-in member's order-taking rules, from the staff map of the moment: where they may sell
// and how an order without a table is sent. The checkout's guards ask them before any payment, and
// a recorded sale follows them.
class OrderTakingRules final
{
public:
    explicit OrderTakingRules(std::optional<Json> staff);

    // Take-away and delivery allowed.
    [[nodiscard]] bool canUseOffPremise() const;
    // An order may be recorded without a table.
    [[nodiscard]] bool canOrderWithoutTable() const;
    // Orders without a table are sent as eaten in.
    [[nodiscard]] bool marksDineInWithoutTable() const;
    // Whether the member may record this cart: a table when they may not order without one, and no
    // delivery when they may not sell off the premises.
    [[nodiscard]] bool allows(const CartState &cart) const;

    // What the member is told when allows() refuses a cart.
    static constexpr char16_t tableRequiredText[] =
        u"Un compte serveur doit choisir une table : les modes à emporter et livraison sont réservés à la caisse.";

private:
    [[nodiscard]] bool _isWaiter() const;

    std::optional<Json> _staff;
};
