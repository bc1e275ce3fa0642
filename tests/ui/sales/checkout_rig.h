#pragma once

#include "core/json.h"
#include "data/local/app_state_repository.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "session/staff_controller.h"
#include "printing/print_service.h"
#include "providers.h"
#include "till/till_sync.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/fake_clock.h"
#include "support/fake_printer.h"
#include "support/sample_cart.h"
#include "support/shell_fixture.h"
#include "ui/kit/main_window.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/kit/page.h"
#include "ui/kit/snack_bar.h"
#include "ui/kit/snack_bar_messenger.h"
#include "till/cart_controller.h"
#include "ui/settlement/payment_screen.h"
#include "ui/sales/sales_checkout.h"
#include "ui/sales/sales_screen_controller.h"

#include <QAbstractButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

// What the sales screen stand-in saw; it outlives the screen, so a test can read what happened
// after the screen closed.
struct HostRecord
{
    int tableRequired = 0;
    int syncs = 0;
    int printerIssues = 0;
    QList<bool> busyFlags;
};

namespace checkout_rig {
inline QCoro::Task<> countIssue(std::shared_ptr<HostRecord> record)
{
    ++record->printerIssues;
    co_return;
}
} // namespace checkout_rig

// The sales screen as checkout sees it: a page that owns the screen's controller and its
// SalesCheckout, so all go away together when the page is closed, like the real screen. The
// printer notice is counted in place of the screen's throttled one.
class FakeSalesScreen final : public Page
{
public:
    FakeSalesScreen(ServiceContainer &services, std::shared_ptr<HostRecord> record) : record(std::move(record))
    {
        SalesScreenDeps deps;
        deps.printerIssue = [kept = this->record] { return checkout_rig::countIssue(kept); };
        controller = new SalesScreenController(services, std::move(deps), this);
        checkout = new SalesCheckout(services, *controller, *this, this);
        const std::shared_ptr<HostRecord> kept = this->record;
        QObject::connect(controller, &SalesScreenController::busyChanged, this,
                         [kept](bool busy) { kept->busyFlags << busy; });
        QObject::connect(controller, &SalesScreenController::tableRequired, this, [kept] { ++kept->tableRequired; });
        QObject::connect(&controller->backgroundWork(), &ScreenBackgroundWork::synced, this,
                         [kept] { ++kept->syncs; });
    }

    std::shared_ptr<HostRecord> record;
    SalesScreenController *controller = nullptr;
    SalesCheckout *checkout = nullptr;

protected:
    void onClosed() override { controller->close(); }
};

// A container over a fresh database and a fake back office, a fake printer as the receipt
// printer, and the sales screen stand-in pushed over another page in a main window.
struct CheckoutRig
{
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC)};
    ShellFixture shell;
    ServiceContainer *services = nullptr;
    FakePrinter printer;
    std::unique_ptr<MainWindow> window;
    std::shared_ptr<HostRecord> record = std::make_shared<HostRecord>();
    Page *below = nullptr;
    QPointer<FakeSalesScreen> screen;

    CheckoutRig()
    {
        ServiceContainer::Overrides overrides;
        overrides.clock = &clock;
        services = &shell.makeServices(overrides);
        await(services->settings().setToken(u"terminal-token"_s));
        printer.start();
        Json printerConfig = Json::object();
        printerConfig["connection"] = "network";
        printerConfig["host"] = "127.0.0.1";
        printerConfig["port"] = printer.serverPort();
        await(services->settings().setPrinterConfig(printerConfig));
        setPreparationMode(u"local"_s);
        // A cashier of a terminal selling in dirhams, with euros accepted.
        signIn(Json{{"id", 7}, {"name", "Amal"}, {"role", "cashier"}});
        setSettings(Json::object());
        EXPECT_TRUE(waitUntil([this] { return services->cart().isRestored(); }));
        window = std::make_unique<MainWindow>();
        window->resize(1366, 768);
        window->show();
        below = new Page;
        navigator()->push(below);
        screen = new FakeSalesScreen(*services, record);
        navigator()->push(screen);
    }

    ~CheckoutRig()
    {
        // Background work of a recorded order runs to its end on the container's services.
        (void)waitForBackgroundWork(*services);
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Navigator *navigator() const { return window->navigator(); }
    SalesCheckout &checkout() { return *screen->checkout; }
    CartController &cart() { return services->cart(); }
    ZantoDatabase &db() { return services->database(); }

    void setPreparationMode(const QString &mode) { await(services->settings().setPreparationPrintMode(mode)); }
    // The signed-in member, whose order-taking rules the checkout follows.
    void signIn(Json staff) { await(services->staff().set(std::move(staff))); }
    // The terminal configuration's `settings` map (what the cart panel shows).
    void setSettings(Json settings)
    {
        Json config{{"currency", "MAD"},
                    {"currencies", Json::array({{{"code", "MAD"}, {"rate", 1}, {"decimals", 2}}, {{"code", "EUR"}, {"rate", 10}}})},
                    {"settings", std::move(settings)}};
        await(services->settings().saveTerminalConfig(config));
        await(services->tillSync().reloadConfiguration());
    }
    void setReceiptPrinting(bool on)
    {
        await(services->settings().setReceiptPrintingEnabled(on));
        await(screen->controller->readDisplaySettings());
    }
    void setReceiptMode(const QString &mode) { await(services->settings().setReceiptPrintMode(mode)); }

    // Two lines: 2 x 12.50 and one 8.00 line of menu 3.
    void fillCart()
    {
        addSampleLines(cart());
    }

    PaymentScreen *waitForPayment()
    {
        PaymentScreen *found = nullptr;
        (void)waitUntil([&] {
            found = qobject_cast<PaymentScreen *>(navigator()->currentPage());
            return found != nullptr;
        });
        return found;
    }

    void pay(const PaymentOutcome &outcome)
    {
        PaymentScreen *payment = waitForPayment();
        ASSERT_NE(payment, nullptr);
        payment->finish(QVariant::fromValue(outcome));
    }

    template<typename T = OverlayDialog>
    T *waitForOverlay(const QString &objectName = {})
    {
        T *found = nullptr;
        (void)waitUntil([&] {
            for (T *dialog : window->findChildren<T *>())
                if (dialog->isOpen() && (objectName.isEmpty() || dialog->objectName() == objectName))
                    found = dialog;
            return found != nullptr;
        });
        return found;
    }

    // Taps the button of an open overlay by its object name.
    bool tapInOverlay(const QString &buttonName)
    {
        QAbstractButton *button = nullptr;
        (void)waitUntil([&] {
            for (OverlayDialog *dialog : window->findChildren<OverlayDialog *>())
                if (dialog->isOpen())
                    if (auto *found = dialog->findChild<QAbstractButton *>(buttonName))
                        button = found;
            return button != nullptr;
        });
        if (!button)
            return false;
        button->click();
        return true;
    }

    QString snackText() const
    {
        SnackBar *bar = window->messenger()->current();
        return bar ? bar->message() : QString();
    }

    bool screenOpen() const { return screen && screen->isOnStack(); }

    std::vector<Order> orders() { return await(db().select(db().orders()).get()); }
    // The cart as the application state holds it, once every write of it has landed.
    CartState storedCart()
    {
        (void)waitUntil([this] { return cart().isWritten(); });
        settle(db());
        const auto &table = db().appStateEntries();
        const auto row = await(db().select(table)
                                   .where(table.key == QString::fromUtf16(AppStateRepository::activeCartKey))
                                   .getSingleOrNull());
        return row ? CartState::fromStoredText(row->value) : CartState();
    }
    std::vector<OutboxData> operations(const QString &type)
    {
        return await(db().select(db().outbox()).where(db().outbox().type == type).get());
    }
    Json payloadOf(const QString &type)
    {
        const auto rows = operations(type);
        return rows.empty() ? Json() : Json::parse(rows.front().payloadJson.toStdString());
    }
    std::vector<PrintOutboxData> printRows(const QString &type)
    {
        return await(db().select(db().printOutbox()).where(db().printOutbox().type == type).get());
    }
    // Background work is done once the sync cycle reached the back office and the print outbox
    // holds nothing in flight.
    bool waitForSyncRequests(int atLeast = 1)
    {
        return waitUntil([&] { return shell.backOffice.requests().size() >= atLeast; });
    }
};
