/*
 * Hands out one shared system clock, created on first use.
 */
#include "clock.h"

const Clock &SystemClock::instance()
{
    static const SystemClock clock;
    return clock;
}
