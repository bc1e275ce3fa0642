#pragma once

#include "printer_settings_form.h"

#include "data/local/watch_handle.h"
#include "data/local/table_rows.h"
#include "i18n/app_strings.h"
#include "printing/printer_discovery.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class PrintService;
class Prompter;
class ServiceContainer;
class SettingsRepository;
class TerminalConfigController;

// What the printer settings page uses beyond the container: its questions and the printers it
// looks for. Each empty entry takes the real one; tests hand in fakes.
struct PrinterSettingsDeps
{
    // Overlay dialogs over the page when null.
    Prompter *prompter = nullptr;
    // The spooler's printers, sorted; [] when it lists none or fails.
    std::function<QCoro::Task<QStringList>()> listSpoolerPrinters;
    // The paired Bluetooth printers then the network printers answering on port 9100.
    std::function<QCoro::Task<QList<DiscoveredPrinter>>()> discover;
    std::function<QCoro::Task<QList<DiscoveredPrinter>>()> bluetoothPrinters;
    // The full catalogue from the back office (printers included).
    std::function<QCoro::Task<void>()> refreshCatalog;
};

// What the printer settings work with: the deps, with the container's services behind them. Every
// pointer outlives the page.
struct PrinterSettingsServices : PrinterSettingsDeps
{
    SettingsRepository *settings = nullptr;
    TerminalConfigController *terminalConfig = nullptr;
    PrintService *printService = nullptr;
    // The printers the catalogue brought.
    std::function<QCoro::Task<std::vector<Printer>>()> serverPrinters;
    // The texts of the current language.
    std::function<AppStrings()> strings;

    // The container's services; the deps' empty searches take the system spooler, discovery and
    // the sync worker. The prompter stays as given.
    [[nodiscard]] static PrinterSettingsServices of(ServiceContainer &services, PrinterSettingsDeps deps = {});
};

// The rules of the printer settings page: loading the form with its fallbacks, saving it whole,
// testing the restaurant's printers, the scans and the import from the server. The page only shows
// the state and forwards the taps.
class PrinterSettingsController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterSettingsController)

public:
    // Notices: a plain snack bar, or the dismissible one of the printer problems.
    enum class NoticeKind { Plain, Dismissible };

    // `services.prompter` must be set.
    explicit PrinterSettingsController(PrinterSettingsServices services, QObject *parent = nullptr);
    ~PrinterSettingsController() override;

    [[nodiscard]] bool isLoaded() const { return _loaded; }
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] bool isScanning() const { return _scanning; }
    [[nodiscard]] bool isImporting() const { return _importing; }
    [[nodiscard]] bool isPortShown() const { return _portShown; }
    [[nodiscard]] const PrinterSettingsForm &form() const { return _form; }
    [[nodiscard]] PrinterSettingsForm &form() { return _form; }
    [[nodiscard]] const QStringList &spoolerPrinters() const { return _spoolerPrinters; }
    [[nodiscard]] const QList<DiscoveredPrinter> &bluetoothPrinters() const { return _bluetooth; }
    [[nodiscard]] const std::vector<Printer> &serverPrinters() const { return _serverPrinters; }
    [[nodiscard]] int queueCount() const { return _queueCount; }

    // Edits that only change the page's state.
    void setConnection(const QString &connection);
    void setWidth(qint64 widthMm);
    void togglePort();
    void pickBluetooth(const QString &address);

    // Watches the print queue for the badge (until the controller goes).
    void watchQueue();
    QCoro::Task<> load();
    QCoro::Task<> loadServerPrinters();
    QCoro::Task<> refreshPrinters();
    // False when nothing was written (the store failed); the notice says so.
    QCoro::Task<bool> save();
    QCoro::Task<bool> testServerPrinter(Printer printer);
    QCoro::Task<> scanNetwork();
    QCoro::Task<> scanBluetooth();
    QCoro::Task<> importServerPrinters();

    // The entries of the Windows printer list: the typed name first when the spooler does not
    // know it, then the spooler's names in their order.
    [[nodiscard]] static QStringList usbChoices(const QString &typed, const QStringList &spooler);
    // The second line of a restaurant printer's row.
    [[nodiscard]] static QString serverPrinterDetails(const Printer &printer);
    // A scan result as the choice dialog lists it ("name :port").
    [[nodiscard]] static QString scanEntry(const DiscoveredPrinter &printer);
    // The print-outbox rows still to print (pending or printing).
    [[nodiscard]] static int waitingJobs(const std::vector<PrintOutboxData> &rows);

    static constexpr char16_t kImportedSuffix[] = u" imprimante(s) importée(s) du serveur.";

Q_SIGNALS:
    void changed();
    void notice(const QString &message, PrinterSettingsController::NoticeKind kind);

private:
    // One scan at a time: nullopt when one already runs or the page went away meanwhile.
    QCoro::Task<std::optional<QList<DiscoveredPrinter>>> _scan(
        std::function<QCoro::Task<QList<DiscoveredPrinter>>()> finder);
    void _notify(const QString &message, NoticeKind kind = NoticeKind::Plain);

    PrinterSettingsServices _services;
    PrinterSettingsForm _form;
    bool _loaded = false;
    bool _busy = false;
    bool _scanning = false;
    bool _importing = false;
    bool _portShown = false;
    QStringList _spoolerPrinters;
    QList<DiscoveredPrinter> _bluetooth;
    std::vector<Printer> _serverPrinters;
    int _queueCount = 0;
    WatchHandle _queueWatch;
};
