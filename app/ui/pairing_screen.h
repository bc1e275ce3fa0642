#pragma once

#include "placeholder_screen.h"

// Pairing of the terminal with the back office; the first screen while no terminal token is stored.
class PairingScreen final : public PlaceholderScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PairingScreen)

public:
    explicit PairingScreen(ServiceContainer &services, QWidget *parent = nullptr);
};
