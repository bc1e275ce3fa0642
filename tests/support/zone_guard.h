#pragma once

#include "support/env_guard.h"

#include <ctime>
#include <memory>

// Puts the process in a time zone (TZ, an Olson name) for the life of the object, then back in the
// one it had: local times a test builds read as in that zone, whatever the machine's.
class ZoneGuard final
{
public:
    explicit ZoneGuard(const char *zone) : _tz(std::make_unique<EnvGuard>("TZ", zone)) { tzset(); }
    ~ZoneGuard()
    {
        _tz.reset();
        tzset();
    }
    ZoneGuard(const ZoneGuard &) = delete;
    ZoneGuard &operator=(const ZoneGuard &) = delete;

private:
    std::unique_ptr<EnvGuard> _tz;
};
