#pragma once

#include "core/json.h"
#include "data/local/table_rows.h"

#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// What the order details dialog may offer and how big it is, without widgets.
struct OrderDetailsOffer
{
    bool checkout = false;
    bool printNow = false;
    bool printLabels = false;
    bool sendToPreparation = false;
};

// What the caller handed in and what the load found.
struct OrderDetailsInputs
{
    bool hasCheckout = false;
    bool hasPrintReceipt = false;
    bool hasPrintLabels = false;
    bool showSendToPreparation = false;
    bool loaded = false;
    QString preparationPrintMode;
    bool preparationQueued = false;
};

class OrderDetailsRules final
{
public:
    // Never a waiter; cashiers and managers always; anyone else (or no member) unless the map
    // holds `can_accept_payment` false.
    [[nodiscard]] static bool mayTakePayment(const std::optional<Json> &staff);
    // Never a waiter, and not when the configuration's `settings` hold `show_send_to_kitchen` false.
    [[nodiscard]] static bool maySendToPreparation(const std::optional<Json> &staff, const Json &config);
    [[nodiscard]] static OrderDetailsOffer offer(const std::optional<Json> &staff, const Json &config,
                                                 const Order &order, const OrderDetailsInputs &inputs);

    // 460 wide from a 520-wide screen, else the screen's width less 40; 460 high from a 700-high
    // screen, else 55 % of its height.
    [[nodiscard]] static QSize contentSize(QSize screen);

    // Numbers of the stored list truncated to integers, first occurrence kept, repeats dropped;
    // anything else is no option.
    [[nodiscard]] static QList<qint64> optionIds(const QString &json);
    // The line total when there is one, else quantity times unit price (none counts 0).
    [[nodiscard]] static qint64 lineAmount(const OrderItem &item);
};
