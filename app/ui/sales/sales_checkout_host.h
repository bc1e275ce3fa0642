#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class Page;

// What checkout, hold, send to preparation and scheduling need of the sales screen. The screen
// implements it and owns the SalesCheckout that uses it, so a host call is only made while the
// screen lives; work that outlives the screen keeps the callables it was handed, never the host.
class SalesCheckoutHost
{
public:
    SalesCheckoutHost() = default;
    SalesCheckoutHost(const SalesCheckoutHost &) = delete;
    SalesCheckoutHost &operator=(const SalesCheckoutHost &) = delete;
    virtual ~SalesCheckoutHost() = default;

    // The sales screen's page: where the payment screen and the dialogs open, and what a
    // checkout or a send to preparation closes.
    [[nodiscard]] virtual Page *salesPage() = 0;

    // The screen's busy flag: while set, the recording buttons are disabled. Only the flag: the
    // container's busy counter is raised and lowered by whoever starts the recording, so that it
    // comes down also when the screen closed in between.
    [[nodiscard]] virtual bool isBusy() const = 0;
    virtual void setBusyFlag(bool busy) = 0;

    // Whether the receipt is printed after a sale (read when the screen opened, true until then).
    [[nodiscard]] virtual bool receiptPrintingEnabled() const = 0;
    // The waiter of a new order: the stored staff session's id, else the signed-in member's.
    [[nodiscard]] virtual std::optional<qint64> currentStaffId() const = 0;

    // The order-taking rules of the signed-in member and the terminal.
    [[nodiscard]] virtual bool canOrderWithoutTable() const = 0;
    [[nodiscard]] virtual bool canUseOffPremise() const = 0;
    [[nodiscard]] virtual bool marksDineInWithoutTable() const = 0;
    [[nodiscard]] virtual bool showSendToKitchen() const = 0;
    // The notice that a table must be chosen first.
    virtual void showTableRequired() = 0;

    // The base currency code and the configured currencies (a list of objects).
    [[nodiscard]] virtual QString currency() const = 0;
    [[nodiscard]] virtual Json currencies() const = 0;

    // The screen's own sync step and the handling of its outcome.
    virtual QCoro::Task<> sync() = 0;

    // Raises the printer-problem notice (at most once in 5 minutes per opening of the screen).
    // The callable stays valid after the screen closed: it keeps its throttle, notice host,
    // texts and settings action and shows nothing once the host is gone.
    [[nodiscard]] virtual std::function<QCoro::Task<>()> printerIssueNotifier() = 0;
};
