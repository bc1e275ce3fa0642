/*
 * Declares a device page that adds only a constructor to its base; deps and parent may be omitted.
 */
#pragma once

#include "device_settings_screen.h"

// The barcode scanner's page.
class ScannerSettingsScreen final : public DeviceSettingsScreen
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScannerSettingsScreen)

public:
    explicit ScannerSettingsScreen(ServiceContainer &services, DeviceSettingsDeps deps = {}, QWidget *parent = nullptr);
};
