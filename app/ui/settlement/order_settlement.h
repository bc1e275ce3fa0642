#pragma once

#include "core/json.h"
#include "data/local/order_not_open_error.h"
#include "data/local/table_rows.h"
#include "i18n/app_strings.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

class Page;
class ServiceContainer;

// Takes payment for an open order on the payment screen opened over context, records it, prints
// the receipt and the missing preparation ticket as the print settings say, runs one sync cycle
// and flushes the print outbox. True once the payment is recorded; false when the payment screen
// was left without paying, context closed meanwhile, the same order is already being settled or
// its payment already waits for its record, or the payment refused by the database was left to
// the till's keeper, which records it as soon as the database takes it.
// Fails with OrderNotOpenError for an order that is no longer open (nothing is recorded), and with
// the error of any other step that fails (the steps before it stay done).
QCoro::Task<bool> settleZantoOrder(QPointer<Page> context, ServiceContainer &services, Json config,
                                   QString currency, Order order, AppStrings strings);

// The settlement as a collaborator a screen is handed (settleZantoOrder, or a test's fake).
using SettleOrder = std::function<QCoro::Task<bool>(QPointer<Page> context, ServiceContainer &services, Json config,
                                                    QString currency, Order order, AppStrings strings)>;
