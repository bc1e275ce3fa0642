#pragma once

#include "data/local/tables.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>

class OrdersScreen;

// What the orders screen's buttons do beyond showing: each entry receives the screen (alive for
// the call; check a QPointer after every wait) and the order(s) concerned. An empty entry makes
// its button do nothing. defaults() fills the entries whose screens exist today; the order
// actions, the closings, the journal and the settings join there as they are built.
struct OrdersScreenActions
{
    using OrderAction = std::function<QCoro::Task<>(OrdersScreen &, QString clientUuid)>;
    using ScreenAction = std::function<QCoro::Task<>(OrdersScreen &)>;

    OrderAction printOrder;
    OrderAction printLabels;
    OrderAction settle;
    OrderAction split;
    std::function<QCoro::Task<>(OrdersScreen &, QStringList clientUuids)> merge;
    // The details dialog of one order (with the settle, receipt and labels actions it offers).
    std::function<QCoro::Task<>(OrdersScreen &, Order order)> openDetails;
    ScreenAction newOrder;
    ScreenAction logout;
    ScreenAction openSettings;
    ScreenAction openSessionJournal;
    ScreenAction openPrintQueue;
    ScreenAction openTables;
    // Published in the process-wide hooks while the screen is open.
    ScreenAction closeSession;
    ScreenAction closeDay;

    [[nodiscard]] static OrdersScreenActions defaults();
};
