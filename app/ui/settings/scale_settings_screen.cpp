#include "scale_settings_screen.h"

ScaleSettingsScreen::ScaleSettingsScreen(ServiceContainer &services, DeviceBridgeTiming timing, QWidget *parent)
    : DeviceSettingsScreen(services, DeviceKind::Scale, timing, parent)
{
}
