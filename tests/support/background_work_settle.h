#pragma once

#include "core/task_tracker.h"
#include "providers.h"
#include "support/wait_until.h"

// The work screens leave running on the container's services (start-ups, sync steps, what follows
// a recorded order) runs to its end also after its screen closed: a fixture waits here before the
// container goes. Answers whether it all ended in time.
inline bool waitForBackgroundWork(ServiceContainer &services, int timeoutMs = patientWaitMs)
{
    TaskTracker &tasks = services.tasks();
    return waitUntil([&tasks] { return tasks.isIdle(); }, timeoutMs);
}
