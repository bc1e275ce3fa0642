#pragma once

#include "demo/capture_printer.h"
#include "support/wait_until.h"

// The demo's capture printer in a test: the same printer, with a wait for its jobs.
class FakePrinter final : public CapturePrinter
{
public:
    using CapturePrinter::CapturePrinter;

    // Runs the event loop until n jobs ended (false after the test's time limit).
    bool waitForJobs(int n, int timeoutMs = patientWaitMs);
};
