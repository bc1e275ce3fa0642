#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"
#include "i18n/app_strings.h"
#include "ui/settlement/order_settlement.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>

class Page;
class QWidget;
class ServiceContainer;

// What the tables screen opens or hands over to other screens and dialogs, so a test can put fakes
// in their place. Each empty entry takes the real one.
struct TablesScreenDeps
{
    using Details = std::function<QCoro::Task<>(
        QWidget *context, ServiceContainer &services, Order order, AppStrings strings, QString currency,
        QString label, std::function<void()> onCheckout, std::function<void()> onPrintReceipt,
        std::function<void()> onPrintLabels, bool showSendToPreparation)>;
    using MakePage = std::function<Page *(ServiceContainer &services)>;

    SettleOrder settle;
    Details showDetails;
    MakePage makeSales;
    MakePage makeOrders;
    MakePage makeSettings;
    std::function<QCoro::Task<>(QWidget *context, ServiceContainer &services)> showPrintQueue;

    // These with every empty entry filled with the real one.
    [[nodiscard]] TablesScreenDeps withDefaults() &&;
};
