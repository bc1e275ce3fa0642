/*
 * Fixes the device kind to Scale and leaves the rest to DeviceSettingsScreen.
 */
#include "scale_settings_screen.h"

ScaleSettingsScreen::ScaleSettingsScreen(ServiceContainer &services, DeviceSettingsDeps deps, QWidget *parent)
    : DeviceSettingsScreen(services, DeviceKind::Scale, std::move(deps), parent)
{
}
