#pragma once

#include "ui/placeholder_screen.h"

// The settings hub; pushed by the working screens' settings buttons and the printer notice.
class SettingsScreen final : public PlaceholderScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsScreen)

public:
    explicit SettingsScreen(ServiceContainer &services, QWidget *parent = nullptr);
};
