#pragma once

#include "data/local/tables.h"
#include "i18n/app_strings.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QWidget;
class ServiceContainer;

// The read-only details of one order with the actions its caller hands in. The checkout, receipt
// and labels buttons close the dialog, then run their action. Completes when the dialog closes.
QCoro::Task<> showZantoOrderDetailsDialog(QWidget *context, ServiceContainer &services, Order order,
                                          AppStrings strings, QString currency, QString label,
                                          std::function<void()> onCheckout,
                                          std::function<void()> onPrintReceipt = {},
                                          std::function<void()> onPrintLabels = {},
                                          bool showSendToPreparation = false);
