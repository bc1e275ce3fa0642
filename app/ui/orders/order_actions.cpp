/*
 * Runs what the orders screen's buttons start, as coroutines that may go on after the screen has
 * closed. Settling, starting, splitting and merging share the screen's busy flag: each refuses to
 * start while it is set, and sets it around its own work. Printing, signing out and opening the
 * settings do not look at it. Errors caught on the way are logged under one category, and some are
 * also shown in a snack bar. The details dialog gets its actions as plain callbacks, which start
 * the screen's entries detached.
 */
#include "order_actions.h"

#include "core/detached.h"
#include "core/money.h"
#include "core/staff_rights.h"
#include "data/local/app_state_repository.h"
#include "data/local/orders_repository.h"
#include "data/local/row_statuses.h"
#include "data/local/settings_repository.h"
#include "ui/settlement/order_details_dialog.h"
#include "order_grouping.h"
#include "orders_background_work.h"
#include "orders_rights.h"
#include "orders_screen.h"
#include "orders_screen_data.h"
#include "printing/print_service.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "split_order_dialog.h"
#include "table_pick_dialog.h"
#include "ui/action_failure.h"
#include "till/after_sale.h"
#include "ui/kit/navigator.h"
#include "ui/kit/overlay_prompter.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/settlement/order_settlement.h"
#include "ui/ticket_preview_dialog.h"
#include "ui/overlay_ticket_preview.h"
#include "till/till_sync.h"
#include "ui/kit/money_text.h"
#include "data/local/till_queries.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcOrderActions, "zanto.orders.actions")

namespace {

// One object serves both as a direct call with a text and as the failure handler given to
// runDetached.
constexpr LogWarning logOrderActionsFailure(lcOrderActions);

QString errorText(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

void showPlain(QWidget *screen, const QString &message,
               std::optional<std::chrono::milliseconds> duration = std::nullopt)
{
    // Without a messenger for this screen the message is dropped.
    if (SnackBarMessenger *messenger = SnackBarMessenger::of(screen))
        messenger->showSnackBar(message, duration);
}

void showPrintOutcome(OrdersScreen *screen, bool printed)
{
    const AppStrings strings = screen->services().strings();
    showDismissibleSnackBar(SnackBarMessenger::of(screen), strings.close(),
                            printed ? strings.printSent() : strings.printFailed());
}

// The uuid is taken by value, so it lives in the coroutine's frame while the query runs.
QCoro::Task<std::optional<Order>> readOrder(ServiceContainer &services, QString clientUuid)
{
    co_return co_await TillQueries(services.database()).order(std::move(clientUuid));
}

// The screen's sync step; its failure never undoes the action that ran it.
QCoro::Task<> syncQuietly(QPointer<OrdersScreen> screen)
{
    if (!screen)
        co_return;
    try {
        co_await screen->sync();
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
}

// The screen's session scope after a cycle, while the screen is still open.
QCoro::Task<> refreshScopeIfOpen(QPointer<OrdersBackgroundWork> work)
{
    // The cycle runs in the background and can end after the screen has gone, hence the weak
    // pointer and the closed check.
    if (work && !work->isClosed()) {
        co_await work->refreshSessionScope();
    }
}

// Keeps an entry (and what it captured) alive for as long as it runs.
QCoro::Task<> runEntry(QPointer<OrdersScreen> screen, OrdersScreenActions::OrderAction action, QString clientUuid)
{
    if (!screen || !action)
        co_return;
    co_await action(*screen, clientUuid);
}

// Turns an entry into a callback for the details dialog. An entry that is not set gives an empty
// function, the same value openDetails passes for an action the order does not allow.
std::function<void()> entryCall(QPointer<OrdersScreen> screen, OrdersScreenActions::OrderAction action,
                                QString clientUuid)
{
    if (!action)
        return {};
    return [screen, action = std::move(action), clientUuid = std::move(clientUuid)] {
        // The lambda is no coroutine itself: runEntry takes copies into its own frame, so the
        // action can go on waiting after this function object is destroyed.
        runDetached(runEntry(screen, action, clientUuid), logOrderActionsFailure);
    };
}

} // namespace

QCoro::Task<> OrderActions::printOrder(QPointer<OrdersScreen> screen, QString clientUuid)
{
    if (!screen)
        co_return;
    ServiceContainer &services = screen->services();
    const AppStrings strings = services.strings();
    const bool preview = co_await services.settings().printPreviewEnabled();
    if (preview) {
        // Without html the receipt goes straight to the printer. With it, printing waits for the
        // member's yes, and a screen that closed while the preview was made ends the action with
        // nothing printed.
        const std::optional<QString> html = co_await services.printService().previewOrderReceipt(clientUuid, strings);
        if (html) {
            if (!screen)
                co_return;
            const bool print = co_await showTicketPreviewDialog(screen.data(), *html, strings);
            if (!print)
                co_return;
        }
    }
    // Stays false when printing throws, so an error and a plain refusal show the same message.
    // From here on a closed screen no longer stops the printing, only the message about it.
    bool printed = false;
    try {
        // Printed here even when the back office's agent prints receipts: the member asked this terminal.
        printed = co_await services.printService().printOrderReceipt(clientUuid, true);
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
        printed = co_await services.printService().printOrderLabels(clientUuid);
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
    // Second way: when the print service answers false or throws, the server is asked to print the
    // labels instead. That needs the order's server id, so an order without one, or one that
    // cannot be read, ends as a failed print.
    if (!printed) {
        std::optional<qint64> serverId;
        try {
            const std::optional<Order> order = co_await readOrder(services, clientUuid);
            serverId = order ? order->serverId : std::nullopt;
        } catch (const std::exception &error) {
            logOrderActionsFailure(errorText(error));
        }
        if (serverId) {
            try {
                co_await services.api().printOrderLabels(*serverId);
                // Reached only when the request did not throw; it tells that the server took it,
                // not that a label came out.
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
        const std::optional<Order> order = co_await readOrder(services, clientUuid);
        // An order that is not found, or a screen closed during the read, leaves paid false and
        // failure empty: nothing is settled and no message is shown.
        if (order && screen) {
            paid = co_await settleOrder(QPointer<Page>(screen.data()), services, services.terminalConfig().state(),
                                        screen->currency(), *order, services.strings());
        }
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
        // The text is made inside the handler because std::current_exception gives the error only
        // while it is being handled.
        failure = actionFailureText(std::current_exception(), services.strings());
    }
    if (!screen)
        co_return;
    screen->setBusy(false);
    // A paid order must not stay ticked for a merge. An unpaid one, after a cancel or a failure,
    // keeps its tick.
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
    // Separate from the screen's pointer because the background cycle below needs only this
    // object, possibly long after this coroutine has ended.
    QPointer<OrdersBackgroundWork> work(&screen->backgroundWork());
    try {
        // A shift that fails to open is logged and does not stop the new order; only a missing
        // member does.
        co_await work->ensureShiftOpen();
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
    std::optional<qint64> memberId;
    try {
        memberId = co_await services.staff().memberId();
    } catch (...) {
        // This error goes on to the caller, so the flag is cleared first; otherwise the screen
        // would stay busy and refuse the next action.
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
    // The lambda only forwards to refreshScopeIfOpen, which holds its own copy of the weak
    // pointer, so nothing depends on the lambda outliving the call.
    services.tillSync().cycleInBackground([work]() -> QCoro::Task<> { return refreshScopeIfOpen(work); });
    if (!screen || !screen->navigator() || !salesScreen)
        co_return;
    // Waits until the sales page closes. The resume key is written after that, once the member is
    // back on the orders, and the sync then brings in what the sale changed.
    co_await screen->navigator()->pushForResult<bool>(salesScreen(services));
    try {
        co_await services.appState().put(QString::fromUtf16(AppStateRepository::resumeScreenKey), u"orders"_s);
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
    co_await syncQuietly(screen);
}

QCoro::Task<> OrderActions::logout(QPointer<OrdersScreen> screen, OrderActionDeps::MakePage loginScreen)
{
    if (!screen)
        co_return;
    ServiceContainer &services = screen->services();
    // Taken before the first wait and checked on its own afterwards, since the navigator can go
    // away while the sign-out runs.
    QPointer<Navigator> navigator(screen->navigator());
    try {
        // A failure here or in the next step is only logged: the way to the login screen goes on.
        co_await services.staff().signOut();
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
    }
    try {
        co_await services.appState().put(QString::fromUtf16(AppStateRepository::resumeScreenKey), u"orders"_s);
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
    // The right is checked against the staff state at the moment of the call, whatever the screen
    // showed when it was drawn.
    if (!staffCanAccessSettings(services.staff().state()) || !screen->navigator())
        co_return;
    co_await screen->navigator()->pushForResult<bool>(settingsScreen(services));
    // Runs once the settings page has closed.
    co_await syncQuietly(screen);
}

QCoro::Task<> OrderActions::split(QPointer<OrdersScreen> screen, QString clientUuid)
{
    if (!screen || screen->isBusy())
        co_return;
    ServiceContainer &services = screen->services();
    const AppStrings strings = services.strings();
    const std::optional<Order> order = co_await readOrder(services, clientUuid);
    // The order is read afresh because the tapped row may be older than the database: one that is
    // gone or no longer open ends here without a message.
    if (!screen || !order || !RowStatus::isOpen(*order))
        co_return;
    const QString currency = screen->currency();
    // The currency is captured by value, so the formatter does not reach back into the screen
    // while the dialog is open.
    const std::optional<SplitRequest> request = co_await SplitOrderDialog::ask(
            screen.data(), services.database(), *order, strings, [currency](qint64 cents) {
                return moneyText(cents, currency);
            });
    // Busy is checked again because the flag is not set while the dialog is open, so another
    // action may have started meanwhile. A request without lines counts as a cancel.
    if (!request || request->lines.empty() || !screen || screen->isBusy())
        co_return;
    screen->setBusy(true);
    bool failed = false;
    std::exception_ptr failure;
    bool declined = false;
    try {
        // Read once, so the split and the printing after it work with the same mode.
        const QString mode = co_await services.settings().preparationPrintMode();
        const QString created = co_await services.orders().splitOrder(order->clientUuid, request->lines,
                                                                      request->tableId, mode);
        OverlayTicketPreview preview = OverlayTicketPreview::over(screen.data(), strings);
        const bool printed = co_await services.afterSale().afterSplit(created, mode, preview, strings);
        // The split has already run at this point. A false answer only skips the sync and the
        // success message below.
        declined = !printed;
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
        failed = true;
        // Carried out of the handler and turned into text only if the screen is still there to
        // show it.
        failure = std::current_exception();
    }
    // Three endings: a failure shows its own text, a declined print shows nothing, and a full
    // success syncs first and then reports the new order. The screen stays busy through that sync.
    if (!failed && !declined) {
        co_await syncQuietly(screen);
    }
    if (!screen)
        co_return;
    screen->setBusy(false);
    if (failed)
        showPlain(screen.data(), actionFailureText(failure, strings));
    else if (!declined)
        showPlain(screen.data(), strings.splitCreated());
}

QCoro::Task<> OrderActions::merge(QPointer<OrdersScreen> screen, QStringList clientUuids, Prompter *prompter)
{
    if (!screen)
        co_return;
    ServiceContainer &services = screen->services();
    const AppStrings strings = services.strings();
    // Checked before busy, so a member with one order ticked is told why nothing happens even
    // while another action runs.
    if (clientUuids.size() < 2) {
        showPlain(screen.data(), strings.mergeNeedTwo());
        co_return;
    }
    if (screen->isBusy())
        co_return;
    // Made even when a prompter is passed in, and kept in this frame so it lasts as long as the
    // question does.
    OverlayPrompter overScreen(screen.data());
    const std::optional<qint64> picked =
        co_await TablePickDialog::ask(prompter ? *prompter : overScreen, services.database(), strings);
    if (!picked || !screen || screen->isBusy())
        co_return;
    // An empty pick is a cancel and has already returned; 0 is a real answer meaning no table. So
    // 0 becomes an empty table id, while 7 is passed on as 7.
    const std::optional<qint64> tableId = *picked == 0 ? std::nullopt : picked;
    screen->setBusy(true);
    // The first uuid is the order that stays and takes in the rest: from a, b, c the orders b and
    // c are merged into a. The order of the list therefore matters.
    const QString target = clientUuids.first();
    bool failed = false;
    bool stoppedBeingOpen = false;
    try {
        // Handlers are tried in turn, so OrderNotOpenError must stand before the general one to
        // get its own message.
        co_await services.orders().mergeOrders(target, clientUuids.mid(1), tableId);
    } catch (const OrderNotOpenError &error) {
        logOrderActionsFailure(errorText(error));
        failed = stoppedBeingOpen = true;
    } catch (const std::exception &error) {
        logOrderActionsFailure(errorText(error));
        failed = true;
    }
    if (!failed) {
        // Only after a merge that went through; a refused one goes straight to clearing the busy
        // flag and the ticks.
        co_await syncQuietly(screen);
    }
    if (!screen)
        co_return;
    screen->setBusy(false);
    // Also after a refusal: an order that stopped being open has no box left to untick.
    screen->clearSelection();
    if (failed)
        showPlain(screen.data(), stoppedBeingOpen ? strings.orderNotOpen() : strings.mergeFailed());
}

// Works out which actions fit the order as the caller has it, and passes an empty function for the
// others. The order is not read again here; settle does that itself when it runs.
QCoro::Task<> OrderActions::openDetails(QPointer<OrdersScreen> screen, OrdersScreenActions entries, Order order)
{
    if (!screen)
        co_return;
    ServiceContainer &services = screen->services();
    const AppStrings strings = services.strings();
    const OrdersRights rights(services.staff().state(), services.terminalConfig().state());
    const QString label = OrderGrouping::placeLabel(order, screen->data().lookups(), strings, rights.directWaiter());
    const QString uuid = order.clientUuid;
    // Checkout goes with an open order and the receipt with a paid one. Labels need both the
    // member's right and a server id, without which printLabels would have no second way to print.
    std::function<void()> onCheckout = RowStatus::isOpen(order) ? entryCall(screen, entries.settle, uuid) : nullptr;
    std::function<void()> onReceipt =
        RowStatus::isPaid(order) ? entryCall(screen, entries.printOrder, uuid) : nullptr;
    std::function<void()> onLabels =
        rights.canPrintLabels() && order.serverId ? entryCall(screen, entries.printLabels, uuid) : nullptr;
    co_await showZantoOrderDetailsDialog(screen.data(), services, order, strings, screen->currency(), label,
                                         std::move(onCheckout), std::move(onReceipt), std::move(onLabels), false);
}
