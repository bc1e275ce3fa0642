#pragma once

#include <QCoro/QCoroTask>

#include <functional>

class Prompter;

// What the sales screen and its checkout use beyond the container, so a test can put fakes in
// their place. Each empty entry takes the real one.
struct SalesScreenDeps
{
    // Raises the printer-problem notice after a ticket failed. It must stay valid after the screen
    // closed. The real one is the screen's throttled notice (PrinterIssueNotifier).
    std::function<QCoro::Task<>()> printerIssue;
    // Asks the checkout's questions (a schedule that leaves the kitchen too little time, the retry
    // of a sale that could not be recorded). Not owned; the real one is the overlay prompter over
    // the screen, or over its window once the screen closed.
    Prompter *prompter = nullptr;
};
