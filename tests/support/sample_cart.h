#pragma once

#include "till/cart_controller.h"

// The cart most sale tests sell: 2 x 12.50 of item 11 with two options and a comment, and one 8.00
// line of item 12 on menu 3, 33.00 in all.
inline void addSampleLines(CartController &cart)
{
    CartLineModel first;
    first.itemId = 11;
    first.name = QStringLiteral("Tajine");
    first.unitPriceCents = 1250;
    first.quantity = 2;
    first.optionIds = {4, 5};
    first.optionLabels = {QStringLiteral("Citron"), QStringLiteral("Olives")};
    first.comment = QStringLiteral("sans sel");
    cart.addItem(first);
    CartLineModel second;
    second.itemId = 12;
    second.name = QStringLiteral("Thé");
    second.unitPriceCents = 800;
    second.menuId = 3;
    cart.addItem(second);
}
