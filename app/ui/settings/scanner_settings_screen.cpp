/*
 * Fixes the device kind to Scanner and leaves the rest to DeviceSettingsScreen.
 */
#include "scanner_settings_screen.h"

ScannerSettingsScreen::ScannerSettingsScreen(ServiceContainer &services, DeviceSettingsDeps deps, QWidget *parent)
    : DeviceSettingsScreen(services, DeviceKind::Scanner, std::move(deps), parent)
{
}
