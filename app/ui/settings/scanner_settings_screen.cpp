#include "scanner_settings_screen.h"

ScannerSettingsScreen::ScannerSettingsScreen(ServiceContainer &services, DeviceBridgeTiming timing, QWidget *parent)
    : DeviceSettingsScreen(services, DeviceKind::Scanner, timing, parent)
{
}
