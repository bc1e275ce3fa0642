#pragma once

#include "device_settings_controller.h"

#include "ui/kit/page.h"

#include <QCoro/QCoroTask>

class AppBar;
class PlainLabel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class ServiceContainer;
class SwitchRow;

// What a scale or scanner page uses beyond the container; tests hand in other values.
struct DeviceSettingsDeps
{
    // How the bridge is polled; the production timing unless changed.
    DeviceBridgeTiming timing;
};

// The page of one peripheral, scale or scanner: its switch, brand, mode, port and bridge, each
// change stored at once, and the last reading fetched from the bridge every second.
class DeviceSettingsScreen : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceSettingsScreen)

public:
    DeviceSettingsScreen(ServiceContainer &services, DeviceKind kind, DeviceSettingsDeps deps = {},
                         QWidget *parent = nullptr);
    ~DeviceSettingsScreen() override;

    [[nodiscard]] DeviceSettingsController &controller() const { return *_controller; }
    void retranslate() override;

protected:
    void onClosed() override;

private:
    void _render();
    void _start(QCoro::Task<> task);

    ServiceContainer &_services;
    DeviceSettingsController *_controller = nullptr;
    AppBar *_bar = nullptr;
    QStackedWidget *_stack = nullptr;
    SwitchRow *_enabled = nullptr;
    QLabel *_brandLabel = nullptr;
    QComboBox *_brand = nullptr;
    QLabel *_modeLabel = nullptr;
    QComboBox *_mode = nullptr;
    QLabel *_portLabel = nullptr;
    QLineEdit *_port = nullptr;
    QPushButton *_searchPorts = nullptr;
    QLabel *_bridgeLabel = nullptr;
    QLineEdit *_bridge = nullptr;
    PlainLabel *_reading = nullptr;
};
