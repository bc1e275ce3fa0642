#pragma once

#include "core/session_startup.h"

// The start-with-the-session layer of a test: remembers the value, refuses to enable when told to.
class FakeSessionStartup final : public SessionStartup
{
public:
    bool enabled = false;
    bool refusing = false;
    // Every question asked of any fake, also of one that is gone.
    static inline int queries = 0;
    QCoro::Task<bool> isEnabled() override
    {
        ++queries;
        co_return enabled;
    }
    QCoro::Task<bool> setEnabled(bool value) override
    {
        if (refusing && value)
            co_return false;
        enabled = value;
        co_return true;
    }
};
