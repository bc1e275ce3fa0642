/*
 * Holds the printer settings while they are edited and runs the slow work around them as
 * coroutines on the services handed in. load() fills the form, edits change it in memory, and
 * save() writes it out; scans and the import fill lists that the page reads after changed. The
 * busy, scanning and importing flags go up before an await, so a repeated tap ends early. The
 * controller can be deleted during an await, so a QPointer check, or the nullopt from _scan(),
 * comes before members are touched again.
 */
#include "printer_settings_controller.h"

#include "core/detached.h"
#include "data/local/imported_printers.h"
#include "data/local/settings_repository.h"
#include "data/sync/sync_worker.h"
#include "printing/print_service.h"
#include "printing/printer_channel.h"
#include "printing/spooler_api.h"
#include "printing/windows_printer.h"
#include "providers.h"
#include "session/terminal_config_controller.h"
#include "ui/kit/prompter.h"

#include <QLoggingCategory>
#include <QPointer>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPrinterSettings, "zanto.settings.printer")

PrinterSettingsServices PrinterSettingsServices::of(ServiceContainer &services, PrinterSettingsDeps deps)
{
    PrinterSettingsServices s;
    // Moves the deps into the base part first; the lines below add the container's services and
    // fill the entries still empty, so a search handed in by the caller is kept.
    static_cast<PrinterSettingsDeps &>(s) = std::move(deps);
    s.settings = &services.settings();
    s.terminalConfig = &services.terminalConfig();
    s.printService = &services.printService();
    s.serverPrinters = [database = &services.database()] { return ImportedPrinters::all(*database); };
    if (!s.listSpoolerPrinters)
        s.listSpoolerPrinters = []() -> QCoro::Task<QStringList> {
            // The spooler object is a local of the coroutine, so it stays in the frame until the
            // listing is done.
            const WindowsPrinter spooler(SpoolerApi::system());
            co_return co_await spooler.listPrintersAsync();
        };
    if (!s.discover)
        s.discover = []() -> QCoro::Task<QList<DiscoveredPrinter>> {
            const PrinterDiscovery discovery(PrinterChannel::unavailable(), NetworkInterfaceLister::system());
            co_return co_await discovery.discover();
        };
    if (!s.bluetoothPrinters)
        s.bluetoothPrinters = []() -> QCoro::Task<QList<DiscoveredPrinter>> {
            const PrinterDiscovery discovery(PrinterChannel::unavailable(), NetworkInterfaceLister::system());
            co_return co_await discovery.bluetoothPrinters();
        };
    // The container is captured by address here and for the texts, so it must outlive the returned
    // services.
    if (!s.refreshCatalog)
        s.refreshCatalog = [container = &services]() -> QCoro::Task<void> {
            co_await container->syncWorker().refreshCatalog();
        };
    s.strings = [container = &services] { return container->strings(); };
    return s;
}

// Reads nothing yet: the form holds its defaults until load() has run, and the queue count stays 0
// until watchQueue() delivers rows.
PrinterSettingsController::PrinterSettingsController(PrinterSettingsServices services, QObject *parent)
    : QObject(parent), _services(std::move(services))
{
}

PrinterSettingsController::~PrinterSettingsController() = default;

void PrinterSettingsController::_notify(const QString &message, NoticeKind kind)
{
    Q_EMIT notice(message, kind);
}

void PrinterSettingsController::setConnection(const QString &connection)
{
    _form.connection = connection;
    Q_EMIT changed();
}

// Takes the width unchecked; the matching dots are worked out when the form becomes a config, so
// 58 is saved with 384 dots.
void PrinterSettingsController::setWidth(qint64 widthMm)
{
    _form.widthMm = widthMm;
    Q_EMIT changed();
}

void PrinterSettingsController::togglePort()
{
    _portShown = !_portShown;
    Q_EMIT changed();
}

void PrinterSettingsController::pickBluetooth(const QString &address)
{
    // Address and name are copied together so that they describe one printer. An address the last
    // scan did not bring changes nothing and emits nothing.
    for (const DiscoveredPrinter &printer : std::as_const(_bluetooth)) {
        if (printer.address.value_or(QString()) == address) {
            _form.bluetoothAddress = address;
            _form.bluetoothName = printer.name;
            Q_EMIT changed();
            return;
        }
    }
}

void PrinterSettingsController::watchQueue()
{
    QPointer<PrinterSettingsController> self(this);
    _queueWatch = _services.printService->watchQueue(
        [self](const std::vector<PrintOutboxData> &rows) {
            if (!self)
                return;
            self->_queueCount = waitingJobs(rows);
            Q_EMIT self->changed();
        },
        LogWarning(lcPrinterSettings, "print queue:"));
}

QCoro::Task<> PrinterSettingsController::load()
{
    QPointer<PrinterSettingsController> self(this);
    // A local reference to the repository spares the six reads below any use of the controller, so
    // one check after them is enough.
    SettingsRepository &settings = *_services.settings;
    const Json printerConfig = co_await settings.printerConfig();
    const QString receiptMode = co_await settings.receiptPrintMode();
    const bool receipts = co_await settings.receiptPrintingEnabled();
    const bool preview = co_await settings.printPreviewEnabled();
    const bool layout = co_await settings.useServerLayout();
    const QString preparationMode = co_await settings.preparationPrintMode();
    if (!self)
        co_return;
    const Json serverSettings = jsonMember(_services.terminalConfig->state(), "settings").is_object()
                                    ? jsonMember(_services.terminalConfig->state(), "settings")
                                    : Json::object();
    // A failure to work out the effective printer is logged and leaves this object empty; the form
    // then relies on the stored entry, the server's settings and the defaults, and the load goes
    // on.
    Json effective = Json::object();
    try {
        effective = co_await _services.printService->effectivePrinter();
    } catch (const std::exception &error) {
        qCWarning(lcPrinterSettings) << "effective printer:" << error.what();
    }
    if (!self)
        co_return;
    const QStringList spooler = co_await _services.listSpoolerPrinters();
    if (!self)
        co_return;

    // The form is built aside and moved in with no await in between, so listeners don't see a
    // half-loaded state. The five values set next have settings of their own outside the printer
    // config. Edits made while the reads ran are replaced.
    PrinterSettingsForm form = PrinterSettingsForm::fromStored(printerConfig, serverSettings, effective);
    form.receiptPrintMode = receiptMode;
    form.receiptPrinting = receipts;
    form.previewBeforePrinting = preview;
    form.serverLayout = layout;
    form.preparationPrintMode = preparationMode;
    _form = std::move(form);
    _spoolerPrinters = spooler;
    _loaded = true;
    Q_EMIT changed();

    // Comes after the signal, so the form can be shown before the restaurant's printers are read.
    co_await loadServerPrinters();
}

QCoro::Task<> PrinterSettingsController::loadServerPrinters()
{
    QPointer<PrinterSettingsController> self(this);
    std::vector<Printer> rows = co_await _services.serverPrinters();
    if (!self)
        co_return;
    _serverPrinters = std::move(rows);
    Q_EMIT changed();
}

QCoro::Task<> PrinterSettingsController::refreshPrinters()
{
    QPointer<PrinterSettingsController> self(this);
    const QStringList spooler = co_await _services.listSpoolerPrinters();
    if (!self)
        co_return;
    _spoolerPrinters = spooler;
    Q_EMIT changed();
}

QCoro::Task<bool> PrinterSettingsController::save()
{
    // testServerPrinter() uses the same flag, so a save and a test print exclude each other.
    if (_busy)
        co_return false;
    const AppStrings strings = _services.strings();
    QPointer<PrinterSettingsController> self(this);
    _busy = true;
    Q_EMIT changed();
    // The values are copied before the await: an edit made during the write stays in the form but
    // is not part of this save.
    PrinterSettingsValues values;
    values.printerConfig = _form.toPrinterConfig();
    values.receiptPrintMode = _form.receiptPrintMode;
    values.receiptPrintingEnabled = _form.receiptPrinting;
    values.printPreviewEnabled = _form.previewBeforePrinting;
    values.useServerLayout = _form.serverLayout;
    values.preparationPrintMode = _form.preparationPrintMode;
    bool saved = false;
    try {
        co_await _services.settings->savePrinterSettings(std::move(values));
        saved = true;
    } catch (const std::exception &error) {
        qCWarning(lcPrinterSettings) << "save:" << error.what();
    }
    // The outcome is a local, so the caller still gets it when the controller has gone; the flag
    // and the notice are then skipped.
    if (!self)
        co_return saved;
    _busy = false;
    Q_EMIT changed();
    _notify(saved ? strings.save() : strings.actionFailed());
    co_return saved;
}

// The printer is taken by value and lives in the coroutine frame, so reloading the list during the
// test does not affect it.
QCoro::Task<bool> PrinterSettingsController::testServerPrinter(Printer printer)
{
    if (_busy)
        co_return false;
    const AppStrings strings = _services.strings();
    QPointer<PrinterSettingsController> self(this);
    _busy = true;
    Q_EMIT changed();
    const bool sent = co_await _services.printService->testPrinter(std::move(printer));
    if (!self)
        co_return sent;
    _busy = false;
    Q_EMIT changed();
    _notify(sent ? strings.printSent() : strings.printFailed(), NoticeKind::Dismissible);
    co_return sent;
}

// The finder is taken by value so that it stays alive in the frame even if the controller and its
// services go during the scan.
QCoro::Task<std::optional<QList<DiscoveredPrinter>>> PrinterSettingsController::_scan(
    std::function<QCoro::Task<QList<DiscoveredPrinter>>()> finder)
{
    // One flag covers both kinds of scan, so a network scan also holds off a Bluetooth one. An
    // empty list, unlike nullopt, means a finished scan that found nothing.
    if (_scanning)
        co_return std::nullopt;
    QPointer<PrinterSettingsController> self(this);
    _scanning = true;
    Q_EMIT changed();
    QList<DiscoveredPrinter> found = co_await finder();
    if (!self)
        co_return std::nullopt;
    _scanning = false;
    Q_EMIT changed();
    co_return found;
}

QCoro::Task<> PrinterSettingsController::scanNetwork()
{
    const AppStrings strings = _services.strings();
    QPointer<PrinterSettingsController> self(this);
    const std::optional<QList<DiscoveredPrinter>> result = co_await _scan(_services.discover);
    if (!result)
        co_return;
    const QList<DiscoveredPrinter> &found = *result;
    if (found.isEmpty()) {
        _notify(strings.printerNoPrinters());
        co_return;
    }
    PickRequest request;
    request.title = strings.printerNetwork();
    // The options keep the order of the results, so the picked index leads straight back to its
    // printer.
    for (const DiscoveredPrinter &printer : found)
        request.options << scanEntry(printer);
    const std::optional<int> picked = co_await _services.prompter->pick(std::move(request));
    // No choice, or an index outside the list, leaves the form alone; with three results, 0 to 2
    // are accepted.
    if (!self || !picked || *picked < 0 || *picked >= found.size())
        co_return;
    const DiscoveredPrinter &chosen = found.at(*picked);
    // An entry without a host can't fill a network connection, so picking it changes nothing.
    if (!chosen.host)
        co_return;
    _form.connection = u"network"_s;
    _form.host = *chosen.host;
    _form.port = QString::number(chosen.port.value_or(PrinterSettingsForm::kDefaultPort));
    Q_EMIT changed();
}

QCoro::Task<> PrinterSettingsController::scanBluetooth()
{
    const AppStrings strings = _services.strings();
    std::optional<QList<DiscoveredPrinter>> found = co_await _scan(_services.bluetoothPrinters);
    if (!found)
        co_return;
    // Replaces the former results even when none were found, so pickBluetooth() matches against
    // the latest scan.
    _bluetooth = std::move(*found);
    Q_EMIT changed();
    if (_bluetooth.isEmpty())
        _notify(strings.printerNoPrinters());
}

QCoro::Task<> PrinterSettingsController::importServerPrinters()
{
    if (_importing)
        co_return;
    const AppStrings strings = _services.strings();
    QPointer<PrinterSettingsController> self(this);
    _importing = true;
    Q_EMIT changed();
    try {
        co_await _services.refreshCatalog();
        // Checked here and again below, since the controller can go during the catalogue refresh
        // and also while the printers are read.
        if (self) {
            co_await loadServerPrinters();
        }
        // Counts the whole list after the reload, not the new entries: with 3 printers known and 1
        // added, the notice says 4.
        if (self)
            _notify(QString::number(_serverPrinters.size()) + QString::fromUtf16(kImportedSuffix));
    } catch (const std::exception &error) {
        qCWarning(lcPrinterSettings) << "import:" << error.what();
        if (self)
            _notify(strings.actionFailed());
    }
    // Success and failure both come through here, so a failed import does not block the next one.
    if (!self)
        co_return;
    _importing = false;
    Q_EMIT changed();
}

QStringList PrinterSettingsController::usbChoices(const QString &typed, const QStringList &spooler)
{
    QStringList choices;
    const QString name = typed.trimmed();
    // Typed "Bar" with a spooler list of "Caisse", "Cuisine" gives "Bar", "Caisse", "Cuisine";
    // typed "Caisse " is trimmed, found and not added twice. The comparison is case-sensitive.
    if (!name.isEmpty() && !spooler.contains(name))
        choices << name;
    choices << spooler;
    return choices;
}

QString PrinterSettingsController::serverPrinterDetails(const Printer &printer)
{
    const QString usageLabel = printer.usageLabel.value_or(QString());
    // A blank label gives way to the raw usage. With label "Cuisine", no mode, no host, categories
    // [] and items [4], the line reads "Cuisine · server · articles".
    QString line = !usageLabel.trimmed().isEmpty() ? usageLabel : printer.usage.value_or(QString());
    line += u" · "_s + printer.mode.value_or(u"server"_s);
    const QString host = printer.host.value_or(QString());
    if (!host.trimmed().isEmpty())
        line += u" · "_s + host;
    // The id lists are compared as text, so anything but exactly [] adds its word.
    if (printer.categoryIdsJson != u"[]"_s)
        line += u" · catégories"_s;
    if (printer.itemIdsJson != u"[]"_s)
        line += u" · articles"_s;
    return line;
}

QString PrinterSettingsController::scanEntry(const DiscoveredPrinter &printer)
{
    // A missing port shows as 9100, the default scanNetwork() also puts in the form when the entry
    // is picked.
    return printer.name + u" :"_s + QString::number(printer.port.value_or(PrinterSettingsForm::kDefaultPort));
}

int PrinterSettingsController::waitingJobs(const std::vector<PrintOutboxData> &rows)
{
    int count = 0;
    // Rows with any other status add nothing: one pending, one printing and one of another status
    // count as 2.
    for (const PrintOutboxData &row : rows)
        count += row.status == u"pending"_s || row.status == u"printing"_s ? 1 : 0;
    return count;
}
