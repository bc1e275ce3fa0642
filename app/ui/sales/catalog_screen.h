#pragma once

#include "ui/placeholder_screen.h"

// The catalogue display settings: the menu the sales screen offers and its two photo switches.
class CatalogScreen final : public PlaceholderScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CatalogScreen)

public:
    explicit CatalogScreen(ServiceContainer &services, QWidget *parent = nullptr);
};
