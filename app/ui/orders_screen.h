#pragma once

#include "placeholder_screen.h"

// The order list; the first screen of a signed-in member outside table service.
class OrdersScreen final : public PlaceholderScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OrdersScreen)

public:
    explicit OrdersScreen(ServiceContainer &services, QWidget *parent = nullptr);
};
