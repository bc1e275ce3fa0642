#pragma once

#include "placeholder_screen.h"

// The floor plan; the first screen of a signed-in member working in table service.
class TablesScreen final : public PlaceholderScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TablesScreen)

public:
    explicit TablesScreen(ServiceContainer &services, QWidget *parent = nullptr);
};
