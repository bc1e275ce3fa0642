/*
 * Declares a device page that adds only a constructor to its base; deps and parent may be omitted.
 */
#pragma once

#include "device_settings_screen.h"

// The weighing scale's page.
class ScaleSettingsScreen final : public DeviceSettingsScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScaleSettingsScreen)

public:
    explicit ScaleSettingsScreen(ServiceContainer &services, DeviceSettingsDeps deps = {}, QWidget *parent = nullptr);
};
