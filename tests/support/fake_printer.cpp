/*
 * Polls jobs() until n or more are listed or timeoutMs passes.
 */
#include "support/fake_printer.h"

bool FakePrinter::waitForJobs(int n, int timeoutMs)
{
    return waitUntil([&] { return jobs().size() >= n; }, timeoutMs);
}
