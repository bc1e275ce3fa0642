#pragma once

#include "support/io_wait.h"
#include "ui/orders/orders_background_work.h"
#include "ui/sales/sales_checkout.h"
#include "ui/sales/sales_screen_controller.h"
#include "ui/screen_background_work.h"

#include <QTest>

// Whether no work of a working screen is still running in the process: the start-ups of the two
// screens, their sync steps and what the checkout left running after a recorded order.
inline bool backgroundWorkIdle()
{
    return OrdersBackgroundWork::startsInFlight() == 0 && SalesScreenController::startsInFlight() == 0
           && ScreenBackgroundWork::stepsInFlight() == 0 && SalesCheckout::backgroundInFlight() == 0;
}

// That work runs to its end on the container's services, also after its screen closed: a fixture
// waits here before the container goes. Answers whether it all ended in time.
inline bool waitForBackgroundWork(int timeoutMs = ioWait(30000))
{
    return QTest::qWaitFor([] { return backgroundWorkIdle(); }, timeoutMs);
}
