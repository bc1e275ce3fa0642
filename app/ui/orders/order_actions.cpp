#include "order_actions.h"

#include "core/detached.h"
#include "core/money.h"
#include "session/staff_controller.h"
#include "core/staff_rights.h"
#include "session/terminal_config_controller.h"
#include "data/local/app_state_repository.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "data/sync/sync_worker.h"
#include "order_details_dialog.h"
#include "order_grouping.h"
#include "orders_background_work.h"
#include "orders_rights.h"
#include "orders_screen.h"
#include "orders_screen_data.h"
#include "printing/print_service.h"
#include "providers.h"
#include "split_order_dialog.h"
#include "ui/sales/order_settlement.h"
#include "table_pick_dialog.h"
#include "ui/navigator.h"
#include "ui/snack_bar_messenger.h"
#include "ui/ticket_preview_dialog.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcOrderActions, "zanto.orders.actions")

namespace {

void logOrderActionsFailure(const QString &error)
{
    qCWarning(lcOrderActions).noquote() << error;
}

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

void showPlain(QWidget *screen, const QString &message,
               std::optional<std::chrono::milliseconds> duration = std::nullopt)
{
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(screen))
        messenger->showSnackBar(message, duration);
}

void showPrintOutcome(OrdersScreen *screen, bool printed)
{
    const AppStrings strings = screen->services().strings();
    showDismissibleSnackBar(SnackBarMessenger::of(screen), strings.close(),
                            printed ? strings.printSent() : strings.printFailed());
}

QCoro::Task<std::optional<Order>> readOrder(ServiceContainer &services, QString clientUuid)
{
    ZantoDatabase &db = services.database();
    auto reading = db.select(db.orders()).where(db.orders().clientUuid == clientUuid).getSingleOrNull();
    std::optional<Order> order = co_await std::move(reading);
    co_return order;
}

// The screen's sync step; its failure never undoes the action that ran it.
QCoro::Task<> syncQuietly(QPointer<OrdersScreen> screen)
{
    if (!screen)
        co_return;
    try {
        auto step = screen->sync();
        co_await std::move(step);
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
}

// A cycle in the background, then the screen's session scope while the screen is still open.
QCoro::Task<> syncThenScope(ServiceContainer &services, QPointer<OrdersBackgroundWork> work)
{
    try {
        auto cycle = services.syncWorker().syncOnce();
        co_await std::move(cycle);
        if (work && !work->isClosed()) {
            auto scope = work->refreshSessionScope();
            co_await std::move(scope);
        }
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
}

// Keeps an entry (and what it captured) alive for as long as it runs.
QCoro::Task<> runEntry(QPointer<OrdersScreen> screen, OrdersScreenActions::OrderAction action, QString clientUuid)
{
    if (!screen || !action)
        co_return;
    auto running = action(*screen, clientUuid);
    co_await std::move(running);
}

std::function<void()> entryCall(QPointer<OrdersScreen> screen, OrdersScreenActions::OrderAction action,
                                QString clientUuid)
{
    if (!action)
        return {};
    return [screen, action = std::move(action), clientUuid = std::move(clientUuid)] {
        runDetached(runEntry(screen, action, clientUuid), logOrderActionsFailure);
    };
}

} // namespace

bool OrderActions::isOpen(const Order &order)
{
    return order.paymentStatus == u"unpaid"_s && order.status != u"cancelled"_s && order.status != u"merged"_s;
}

QCoro::Task<> OrderActions::printOrder(QPointer<OrdersScreen> screen, QString clientUuid)
{
    if (!screen)
        co_return;
    ServiceContainer &services = screen->services();
    const AppStrings strings = services.strings();
    auto previewSetting = services.settings().printPreviewEnabled();
    const bool preview = co_await std::move(previewSetting);
    if (preview) {
        auto building = services.printService().previewOrderReceipt(clientUuid, strings);
        const std::optional<QString> html = co_await std::move(building);
        if (html) {
            if (!screen)
                co_return;
            auto asking = showTicketPreviewDialog(screen.data(), *html, strings);
            const bool print = co_await std::move(asking);
            if (!print)
                co_return;
        }
    }
    bool printed = false;
    try {
        // Printed here even when the back office's agent prints receipts: the member asked this terminal.
        auto printing = services.printService().printOrderReceipt(clientUuid, true);
        printed = co_await std::move(printing);
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
    if (screen)
        showPrintOutcome(screen.data(), printed);
}

QCoro::Task<> OrderActions::printLabels(QPointer<OrdersScreen> screen, QString clientUuid)
{
    if (!screen)
        co_return;
    ServiceContainer &services = screen->services();
    bool printed = false;
    try {
        auto printing = services.printService().printOrderLabels(clientUuid);
        printed = co_await std::move(printing);
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
    if (!printed) {
        std::optional<qint64> serverId;
        try {
            auto reading = readOrder(services, clientUuid);
            const std::optional<Order> order = co_await std::move(reading);
            serverId = order ? order->serverId : std::nullopt;
        } catch (const std::exception &error) {
            logOrderActionsFailure(errorText(error));
        }
        if (serverId) {
            try {
                auto asking = services.api().printOrderLabels(*serverId);
                co_await std::move(asking);
                printed = true;
            } catch (const std::exception &error) {
                logOrderActionsFailure(errorText(error));
            }
        }
    }
    if (screen)
        showPrintOutcome(screen.data(), printed);
}

QCoro::Task<> OrderActions::settle(QPointer<OrdersScreen> screen, OrderActionDeps::Settle settleOrder,
                                   QString clientUuid)
{
    if (!screen || screen->isBusy() || !settleOrder)
        co_return;
    // Set before the first wait: a second tap finds it.
    screen->setBusy(true);
    ServiceContainer &services = screen->services();
    bool paid = false;
    std::optional<QString> failure;
    try {
        // The settlement reads the order again and refuses one that is no longer open.
        auto reading = readOrder(services, clientUuid);
        const std::optional<Order> order = co_await std::move(reading);
        if (order && screen) {
            auto settling = settleOrder(QPointer<Page>(screen.data()), services, services.terminalConfig().state(),
                                        screen->currency(), *order, services.strings());
            paid = co_await std::move(settling);
        }
    } catch (const OrderNotOpenError &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
        failure = services.strings().actionFailed();
    }
    if (!screen)
        co_return;
    screen->setBusy(false);
    if (paid)
        screen->deselect(clientUuid);
    if (failure)
        showPlain(screen.data(), *failure);
}

QCoro::Task<> OrderActions::newOrder(QPointer<OrdersScreen> screen, OrderActionDeps::MakePage salesScreen)
{
    if (!screen || screen->isBusy())
        co_return;
    screen->setBusy(true);
    ServiceContainer &services = screen->services();
    QPointer<OrdersBackgroundWork> work(&screen->backgroundWork());
    try {
        auto shift = work->ensureShiftOpen();
        co_await std::move(shift);
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
    std::optional<qint64> memberId;
    try {
        auto stored = services.settings().staff();
        const std::optional<Json> map = co_await std::move(stored);
        memberId = staffIdOf(map);
        if (!memberId)
            memberId = staffIdOf(services.staff().state());
    } catch (...) {
        if (screen)
            screen->setBusy(false);
        throw;
    }
    if (screen)
        screen->setBusy(false);
    if (!memberId) {
        if (screen)
            showPlain(screen.data(), QString::fromUtf16(kNoMemberMessage), std::chrono::milliseconds(4000));
        co_return;
    }
    runDetached(syncThenScope(services, work), logOrderActionsFailure);
    if (!screen || !screen->navigator() || !salesScreen)
        co_return;
    auto selling = screen->navigator()->pushForResult<bool>(salesScreen(services));
    co_await std::move(selling);
    try {
        auto resume = services.appState().put(u"resume_screen"_s, u"orders"_s);
        co_await std::move(resume);
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
    auto step = syncQuietly(screen);
    co_await std::move(step);
}

QCoro::Task<> OrderActions::logout(QPointer<OrdersScreen> screen, OrderActionDeps::MakePage loginScreen)
{
    if (!screen)
        co_return;
    ServiceContainer &services = screen->services();
    QPointer<Navigator> navigator(screen->navigator());
    try {
        auto signingOut = services.staff().signOut();
        co_await std::move(signingOut);
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
    try {
        auto resume = services.appState().put(u"resume_screen"_s, u"orders"_s);
        co_await std::move(resume);
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
    if (!screen || !navigator || !loginScreen)
        co_return;
    // Nothing signed in stays reachable below the login screen.
    navigator->replaceAll(loginScreen(services));
}

QCoro::Task<> OrderActions::openSettings(QPointer<OrdersScreen> screen, OrderActionDeps::MakePage settingsScreen)
{
    if (!screen || !settingsScreen)
        co_return;
    ServiceContainer &services = screen->services();
    if (!staffCanAccessSettings(services.staff().state()) || !screen->navigator())
        co_return;
    auto showing = screen->navigator()->pushForResult<bool>(settingsScreen(services));
    co_await std::move(showing);
    auto step = syncQuietly(screen);
    co_await std::move(step);
}

QCoro::Task<> OrderActions::split(QPointer<OrdersScreen> screen, QString clientUuid)
{
    if (!screen || screen->isBusy())
        co_return;
    ServiceContainer &services = screen->services();
    const AppStrings strings = services.strings();
    auto reading = readOrder(services, clientUuid);
    const std::optional<Order> order = co_await std::move(reading);
    if (!screen || !order || !isOpen(*order))
        co_return;
    const QString currency = screen->currency();
    auto asking = SplitOrderDialog::ask(screen.data(), services.database(), *order, strings,
                                        [currency](qint64 cents) { return Money::format(cents, currency); });
    const std::optional<SplitRequest> request = co_await std::move(asking);
    if (!request || request->lines.empty() || !screen || screen->isBusy())
        co_return;
    screen->setBusy(true);
    bool failed = false;
    bool declined = false;
    try {
        auto readingMode = services.settings().preparationPrintMode();
        const QString mode = co_await std::move(readingMode);
        auto splitting = services.orders().splitOrder(order->clientUuid, request->lines, request->tableId, mode);
        const QString created = co_await std::move(splitting);
        if (mode == u"local"_s) {
            auto previewSetting = services.settings().printPreviewEnabled();
            const bool preview = co_await std::move(previewSetting);
            if (preview) {
                auto building = services.printService().previewPreparation(created, strings);
                const std::optional<QString> html = co_await std::move(building);
                if (html) {
                    bool print = false;
                    if (screen) {
                        auto confirming = showTicketPreviewDialog(screen.data(), *html, strings);
                        print = co_await std::move(confirming);
                    }
                    declined = !print;
                }
            }
            if (!declined) {
                // A ticket that cannot be printed waits in the print outbox; the split stands.
                auto printing = services.printService().printPreparation(created);
                (void)co_await std::move(printing);
            }
        }
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
        failed = true;
    }
    if (!failed && !declined) {
        auto step = syncQuietly(screen);
        co_await std::move(step);
    }
    if (!screen)
        co_return;
    screen->setBusy(false);
    if (failed)
        showPlain(screen.data(), strings.actionFailed());
    else if (!declined)
        showPlain(screen.data(), strings.splitCreated());
}

QCoro::Task<> OrderActions::merge(QPointer<OrdersScreen> screen, QStringList clientUuids)
{
    if (!screen)
        co_return;
    ServiceContainer &services = screen->services();
    const AppStrings strings = services.strings();
    if (clientUuids.size() < 2) {
        showPlain(screen.data(), strings.mergeNeedTwo());
        co_return;
    }
    if (screen->isBusy())
        co_return;
    auto picking = TablePickDialog::ask(screen.data(), services.database(), strings);
    const std::optional<qint64> picked = co_await std::move(picking);
    if (!picked || !screen || screen->isBusy())
        co_return;
    const std::optional<qint64> tableId = *picked == 0 ? std::nullopt : picked;
    screen->setBusy(true);
    const QString target = clientUuids.first();
    bool failed = false;
    try {
        auto merging = services.orders().mergeOrders(target, clientUuids.mid(1), tableId);
        co_await std::move(merging);
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
        failed = true;
    }
    if (!failed) {
        auto step = syncQuietly(screen);
        co_await std::move(step);
    }
    if (!screen)
        co_return;
    screen->setBusy(false);
    // Also after a refusal: an order that stopped being open has no box left to untick.
    screen->clearSelection();
    if (failed)
        showPlain(screen.data(), strings.mergeFailed());
}

QCoro::Task<> OrderActions::openDetails(QPointer<OrdersScreen> screen, OrdersScreenActions entries, Order order)
{
    if (!screen)
        co_return;
    ServiceContainer &services = screen->services();
    const AppStrings strings = services.strings();
    const OrdersRights rights(services.staff().state(), services.terminalConfig().state());
    const QString label = OrderGrouping::placeLabel(order, screen->data().lookups(), strings, rights.directWaiter());
    const QString uuid = order.clientUuid;
    std::function<void()> onCheckout = isOpen(order) ? entryCall(screen, entries.settle, uuid) : nullptr;
    std::function<void()> onReceipt =
        order.paymentStatus == u"paid"_s ? entryCall(screen, entries.printOrder, uuid) : nullptr;
    std::function<void()> onLabels =
        rights.canPrintLabels() && order.serverId ? entryCall(screen, entries.printLabels, uuid) : nullptr;
    auto showing = showZantoOrderDetailsDialog(screen.data(), services, order, strings, screen->currency(), label,
                                               std::move(onCheckout), std::move(onReceipt), std::move(onLabels), false);
    co_await std::move(showing);
}
