#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"
#include "ui/sales/printer_issue_notifier.h"
#include "ui/sales/sales_rules.h"
#include "ui/sales/sales_screen_deps.h"
#include "ui/screen_background_work.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SalesScreenData;
class ScaleReader;
class ServiceContainer;

// What the option picker answers: the ticked option ids in the order ticked, and the comment.
struct OptionPickerResult
{
    QList<qint64> selected;
    QString comment;
};

// The sales screen's state and rules without a widget: the start-up sequence, the sync step and
// its outcome, the busy flag with the container's busy counter, the settings it reads, the
// order-taking rules of the moment, the printer-problem notice, the scale poll, the cart's menu,
// what the screen's queries watch and the adding of items to the cart. It follows the cart, the
// signed-in member, the terminal configuration and the watched queries, and tells the screen in
// one signal which parts to draw again; the screen draws and forwards the taps. The checkout reads
// its rules here; the background work is the one shared with the orders screen.
class SalesScreenController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SalesScreenController)

public:
    using OptionPicker =
        std::function<QCoro::Task<std::optional<OptionPickerResult>>(QString itemName, std::vector<ItemOption> options)>;

    // What the screen draws again after a change.
    enum class Part {
        // The title bar, the context bar, the weight banner and the catalogue's selection.
        Frame = 0x1,
        Cart = 0x2,
        Categories = 0x4,
        Items = 0x8,
    };
    Q_DECLARE_FLAGS(Parts, Part)
    static constexpr Parts everything{0xF};

    explicit SalesScreenController(ServiceContainer &services, QObject *parent = nullptr)
        : SalesScreenController(services, SalesScreenDeps(), parent)
    {
    }
    SalesScreenController(ServiceContainer &services, SalesScreenDeps deps, QObject *parent = nullptr);
    ~SalesScreenController() override;

    [[nodiscard]] ScreenBackgroundWork &backgroundWork() { return _work; }
    void setSyncInterval(std::chrono::milliseconds interval) { _work.setInterval(interval); }
    // The scale poll's timings, for the poll started by the next start().
    void setScaleTimings(std::chrono::milliseconds period, std::chrono::milliseconds connectTimeout,
                         std::chrono::milliseconds transferTimeout);

    // As the screen opens: the resume entry, the queries of the cart's menu, category and table and
    // of the member's session, and from then on the cart's menu kept to one that exists.
    void open();
    // After the first frame: the settings, the scale poll, the peer service, a sync step, the
    // catalogue when a token is stored, then the 20-second timer. Never fails. It runs to its end
    // on the container's services, owned by its task tracker, also once the screen closed.
    QCoro::Task<> start();
    // The screen covered (false) or on top again: meanwhile the queries wait and the menu stays.
    void setShown(bool shown);
    // The screen closed: timers, scale poll and peer service end; work under way finishes quietly.
    void close();
    [[nodiscard]] bool isClosed() const { return _work.isClosed(); }

    // The screen's watched queries.
    [[nodiscard]] SalesScreenData &data() const { return *_data; }

    // One sync step; a failure reaches the caller.
    QCoro::Task<> syncStep();
    // The sync button: catalogue and configuration when a token is stored, then a sync step, in
    // the busy state; answers the text of the notice. The busy counter comes down also when the
    // controller is gone meanwhile.
    static QCoro::Task<QString> manualSync(QPointer<SalesScreenController> controller, ServiceContainer &services);
    // After the settings screen closed: the display settings again, then a sync step.
    QCoro::Task<> reloadAfterSettings();
    // The display settings (receipt printing, products without image, product images) read again.
    QCoro::Task<> readDisplaySettings();

    [[nodiscard]] bool online() const { return _work.online(); }
    [[nodiscard]] bool isBusy() const { return _busy; }
    // The busy flag and the container's busy counter, together.
    void setBusy(bool busy);
    // The flag alone.
    void setBusyFlag(bool busy);

    // The signed-in member's order-taking rules and the terminal's money, as they stand now.
    [[nodiscard]] SalesRules rules() const;
    // The printer-problem notice of this opening of the screen; the screen sets its defaults.
    [[nodiscard]] PrinterIssueNotifier &printerNotices() { return _notifier; }
    // The notice as a callable that outlives the screen (what a sale's printing raises).
    [[nodiscard]] std::function<QCoro::Task<>()> printerIssue() const;
    // The prompter handed in, or null for the overlay prompter.
    [[nodiscard]] Prompter *prompter() const { return _deps.prompter; }

    [[nodiscard]] bool receiptPrintingEnabled() const { return _receiptPrinting; }
    [[nodiscard]] bool showProductsWithoutImage() const { return _productsWithoutImage; }
    [[nodiscard]] bool showProductImages() const { return _productImages; }
    [[nodiscard]] bool scaleOn() const { return _scaleOn; }
    [[nodiscard]] double weight() const;
    [[nodiscard]] QString weightText() const;
    // What the screen says while payments taken wait for their record, naming their amount; empty
    // when none waits.
    [[nodiscard]] QString keptPaymentText() const;
    [[nodiscard]] ScaleReader *scaleReader() const { return _scale; }

    // The waiter of a new order: the stored staff session's id, else the signed-in member's.
    [[nodiscard]] std::optional<qint64> currentStaffId() const;

    // A tap on an item tile: a line by the piece or by weight, through the picker when the item
    // has active options. The weight is read at the tap, before any dialog.
    QCoro::Task<> addItem(Item item, OptionPicker picker);
    // A table chosen for the cart (none: take-away); a table with a menu of its own then puts the
    // cart on that menu. A table whose row is gone meanwhile is still the cart's table.
    QCoro::Task<> chooseTable(std::optional<qint64> tableId);
    // The title bar menu's entries the signed-in member may open, in order: "print_queue",
    // "settings".
    [[nodiscard]] QStringList menuEntries() const;

    // The products shown of the grid's rows (the products-without-image setting applied): the rows
    // themselves when every one is shown. None for none.
    [[nodiscard]] std::shared_ptr<const std::vector<Item>> visibleItems(
        const std::shared_ptr<const std::vector<Item>> &rows) const;
    // Whether the grid's place shows the empty-catalogue text instead: the items are read (rows
    // set) and none is left to show (a new terminal, a failed refresh, filters that hide every item).
    [[nodiscard]] static bool showsCatalogEmpty(const std::vector<Item> *rows, const std::vector<Item> &visible);

Q_SIGNALS:
    // What the screen shows changed: parts says what to draw again.
    void changed(SalesScreenController::Parts parts);
    void busyChanged(bool busy);
    // An order was refused because the member must choose a table first; the screen says so.
    void tableRequired();
    void terminalRefused();

private:
    QCoro::Task<> _readStoredStaff();
    QCoro::Task<> _afterSync(SyncOutcome outcome);
    void _startScale(const QString &bridgeUrl);
    // The cart changed: its menu, category and table watched, its menu kept to one that exists.
    void _followCart();
    // A cart whose menu is gone, or without a menu, takes the lowest id's (none without menus), in
    // one change of the cart. True when it changed the cart.
    bool _keepMenu();

    ServiceContainer &_services;
    SalesScreenDeps _deps;
    ScreenBackgroundWork _work;
    PrinterIssueNotifier _notifier;
    ScaleReader *_scale = nullptr;
    std::chrono::milliseconds _scalePeriod;
    std::chrono::milliseconds _scaleConnect;
    std::chrono::milliseconds _scaleTransfer;
    bool _busy = false;
    bool _receiptPrinting = true;
    bool _productsWithoutImage = true;
    bool _productImages = true;
    bool _scaleOn = false;
    bool _opened = false;
    bool _shown = true;
    bool _keepingMenu = false;
    std::optional<Json> _storedStaff;
    // The configuration last told to the screen.
    Json _seenConfig;
    SalesScreenData *_data = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(SalesScreenController::Parts)
