#pragma once

#include "core/json.h"
#include "data/local/tables.h"
#include "i18n/app_strings.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

class Page;
class ServiceContainer;

// Takes payment for an open order on the payment screen opened over context, records it, prints
// the receipt and the missing preparation ticket as the print settings say, runs one sync cycle
// and flushes the print outbox. True once the payment is recorded; false when the payment screen
// was left without paying or context closed meanwhile.
QCoro::Task<bool> settleZantoOrder(QPointer<Page> context, ServiceContainer &services, Json config,
                                   QString currency, Order order, AppStrings strings);
