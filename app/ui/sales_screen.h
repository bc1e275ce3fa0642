#pragma once

#include "placeholder_screen.h"

// The selling screen; pushed above the first screen when the terminal was left on it.
class SalesScreen final : public PlaceholderScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesScreen)

public:
    explicit SalesScreen(ServiceContainer &services, QWidget *parent = nullptr);
};
