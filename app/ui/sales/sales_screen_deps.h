#pragma once

#include <QCoro/QCoroTask>

#include <functional>

// What the sales screen and its checkout use beyond the container, so a test can put fakes in
// their place. Each empty entry takes the real one.
struct SalesScreenDeps
{
    // Raises the printer-problem notice after a ticket failed. It must stay valid after the screen
    // closed. The real one is the screen's throttled notice (PrinterIssueNotifier).
    std::function<QCoro::Task<>()> printerIssue;
};
