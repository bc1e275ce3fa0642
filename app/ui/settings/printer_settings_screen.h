/*
 * Declares a settings page that pairs a controller, which holds the edited form, with the widgets
 * that show it. The constructor builds the widgets, connects the controller and then asks it to
 * load; afterwards user edits go to the controller and its change signal leads back to a redraw.
 * The raw widget pointers are set during the build and belong to Qt's parent tree.
 */
#pragma once

#include "printer_settings_controller.h"

#include "ui/kit/page.h"

#include <QCoro/QCoroTask>

#include <memory>

class AppBar;
class PlainLabel;
class PrinterSettingsServerList;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SegmentedChoice;
class ServiceContainer;
class SwitchRow;

// How this terminal prints: receipts and modes, the connection to its own receipt printer, paper,
// drawer, language, header and footer; the print queue and the restaurant's printers.
class PrinterSettingsScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterSettingsScreen)

public:
    explicit PrinterSettingsScreen(ServiceContainer &services, PrinterSettingsDeps deps = {},
                                   QWidget *parent = nullptr);
    ~PrinterSettingsScreen() override;

    // The reference stays valid only as long as the screen, which is the controller's parent.
    [[nodiscard]] PrinterSettingsController &controller() const { return *_controller; }
    void retranslate() override;

private:
    void _build();
    // Safe to repeat at any time after _build(); it reads the controller's state and changes none
    // of the settings.
    void _render();
    void _start(QCoro::Task<> task);
    QLabel *_heading(QVBoxLayout *layout, const QString &name);
    QComboBox *_combo(QVBoxLayout *layout, const QString &name, QLabel **label);

    ServiceContainer &_services;
    // Empty when the caller supplied a prompter through the deps.
    std::unique_ptr<Prompter> _ownPrompter;
    PrinterSettingsController *_controller = nullptr;
    // True only while _render() runs, so that the header and footer slots do not store text the
    // redraw has just set.
    bool _rendering = false;

    AppBar *_bar = nullptr;
    QStackedWidget *_stack = nullptr;
    QLabel *_methodsHeading = nullptr;
    SwitchRow *_receiptPrinting = nullptr;
    SwitchRow *_preview = nullptr;
    SwitchRow *_serverLayout = nullptr;
    QLabel *_receiptModeLabel = nullptr;
    QComboBox *_receiptMode = nullptr;
    QLabel *_preparationModeLabel = nullptr;
    QComboBox *_preparationMode = nullptr;
    QLabel *_connectionHeading = nullptr;
    SegmentedChoice *_connection = nullptr;

    // One box per kind of connection; _render() shows exactly one of them.
    QWidget *_usbBox = nullptr;
    QLabel *_usbLabel = nullptr;
    QLineEdit *_usbField = nullptr;
    QComboBox *_usbList = nullptr;
    PlainLabel *_usbEmpty = nullptr;
    QToolButton *_usbRefresh = nullptr;

    QWidget *_bluetoothBox = nullptr;
    QLabel *_bluetoothLabel = nullptr;
    QComboBox *_bluetoothList = nullptr;
    QToolButton *_bluetoothScan = nullptr;
    QLabel *_bluetoothAddressLabel = nullptr;
    QLineEdit *_bluetoothAddress = nullptr;

    QWidget *_networkBox = nullptr;
    QLabel *_hostLabel = nullptr;
    QLineEdit *_host = nullptr;
    QToolButton *_networkScan = nullptr;
    QToolButton *_portToggle = nullptr;
    QLabel *_portLabel = nullptr;
    QLineEdit *_port = nullptr;

    QLabel *_widthHeading = nullptr;
    SegmentedChoice *_width = nullptr;
    SwitchRow *_openDrawer = nullptr;
    QLabel *_languageLabel = nullptr;
    QComboBox *_language = nullptr;
    QLabel *_customizationHeading = nullptr;
    QLabel *_headerLabel = nullptr;
    QPlainTextEdit *_header = nullptr;
    QLabel *_headerHint = nullptr;
    QLabel *_headerCount = nullptr;
    QLabel *_footerLabel = nullptr;
    QPlainTextEdit *_footer = nullptr;
    QLabel *_footerHint = nullptr;
    QLabel *_footerCount = nullptr;
    QPushButton *_save = nullptr;
    QPushButton *_queue = nullptr;
    QLabel *_serverHeading = nullptr;
    PrinterSettingsServerList *_serverPrinters = nullptr;
};
