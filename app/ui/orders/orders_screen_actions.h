#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"
#include "i18n/app_strings.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QStringList>

#include <functional>

class OrdersScreen;
class Page;
class Prompter;
class ServiceContainer;

// What the order actions use beyond the screen and the container: the settlement and the screens
// they open. Each empty entry takes the real one; tests hand in fakes.
struct OrderActionDeps
{
    using Settle = std::function<QCoro::Task<bool>(QPointer<Page> context, ServiceContainer &services, Json config,
                                                   QString currency, Order order, AppStrings strings)>;
    using MakePage = std::function<Page *(ServiceContainer &services)>;

    Settle settle;
    MakePage salesScreen;
    MakePage settingsScreen;
    MakePage loginScreen;
    // Asks the actions' questions (the table of a merge). Not owned; the real one asks with
    // overlay dialogs over the screen.
    Prompter *prompter = nullptr;
};

// What the orders screen's buttons do beyond showing: each entry receives the screen (alive for
// the call; check a QPointer after every wait) and the order(s) concerned. An empty entry makes
// its button do nothing.
struct OrdersScreenActions
{
    using OrderAction = std::function<QCoro::Task<>(OrdersScreen &, QString clientUuid)>;
    using ScreenAction = std::function<QCoro::Task<>(OrdersScreen &)>;

    OrderAction printOrder;
    OrderAction printLabels;
    OrderAction settle;
    OrderAction split;
    // The selected orders in the order they were ticked: the first is the target.
    std::function<QCoro::Task<>(OrdersScreen &, QStringList clientUuids)> merge;
    // The details dialog of one order (with the settle, receipt and labels actions it offers).
    std::function<QCoro::Task<>(OrdersScreen &, Order order)> openDetails;
    ScreenAction newOrder;
    ScreenAction logout;
    ScreenAction openSettings;
    ScreenAction openSessionJournal;
    ScreenAction openPrintQueue;
    ScreenAction openTables;
    // Published in the container's closing hooks while the screen is open.
    ScreenAction closeSession;
    ScreenAction closeDay;

    [[nodiscard]] static OrdersScreenActions defaults();
    [[nodiscard]] static OrdersScreenActions defaults(OrderActionDeps deps);
};
