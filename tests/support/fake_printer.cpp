#include "support/wait_until.h"
#include "support/fake_printer.h"

#include <QTest>

bool FakePrinter::waitForJobs(int n, int timeoutMs)
{
    return waitUntil([&] { return jobs().size() >= n; }, timeoutMs);
}
