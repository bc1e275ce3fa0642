#include "support/fake_printer.h"

#include <QTest>

bool FakePrinter::waitForJobs(int n, int timeoutMs)
{
    return QTest::qWaitFor([&] { return jobs().size() >= n; }, timeoutMs);
}
