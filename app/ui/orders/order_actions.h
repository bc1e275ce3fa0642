#pragma once

#include "orders_screen_actions.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>

class OrdersScreen;
class Prompter;

// The order actions of the orders screen: printing, settling, starting, splitting and merging
// orders, signing out and opening the settings. Each takes the screen by weak pointer and checks it
// after every wait; a result that arrives after the screen closed is dropped without a word.
class OrderActions final
{
public:
    // Only a fixed French text exists for this refusal.
    static constexpr char16_t kNoMemberMessage[] =
        u"Connectez-vous avec un compte de caisse avant de créer une commande.";

    static QCoro::Task<> printOrder(QPointer<OrdersScreen> screen, QString clientUuid);
    static QCoro::Task<> printLabels(QPointer<OrdersScreen> screen, QString clientUuid);
    // Does nothing while another action holds the screen busy, so a tap in the details dialog
    // never starts a second settlement.
    static QCoro::Task<> settle(QPointer<OrdersScreen> screen, OrderActionDeps::Settle settleOrder, QString clientUuid);
    static QCoro::Task<> newOrder(QPointer<OrdersScreen> screen, OrderActionDeps::MakePage salesScreen);
    // Leaves the login screen alone on the stack.
    static QCoro::Task<> logout(QPointer<OrdersScreen> screen, OrderActionDeps::MakePage loginScreen);
    static QCoro::Task<> openSettings(QPointer<OrdersScreen> screen, OrderActionDeps::MakePage settingsScreen);
    static QCoro::Task<> split(QPointer<OrdersScreen> screen, QString clientUuid);
    // The table is asked through prompter, or with an overlay dialog over the screen without one.
    static QCoro::Task<> merge(QPointer<OrdersScreen> screen, QStringList clientUuids, Prompter *prompter = nullptr);
    // The row's details with the actions the member may use on it; they run through entries.
    static QCoro::Task<> openDetails(QPointer<OrdersScreen> screen, OrdersScreenActions entries, Order order);
};
