#include "till/closing_hook.h"

#include "providers.h"

#include <gtest/gtest.h>

// The slots belong to one container: an orders screen of one till never offers its closing to a
// journal of another, and nothing is left over from one container to the next.
TEST(ClosingHook, EachContainerHoldsItsOwnSlots)
{
    const int screen = 0;
    ServiceContainer first;
    first.ordersScreenCloseSessionHook().set(&screen, []() -> QCoro::Task<> { co_return; });
    EXPECT_TRUE(first.ordersScreenCloseSessionHook().isSet());
    EXPECT_FALSE(first.ordersScreenCloseDayHook().isSet());
    EXPECT_EQ(&first.ordersScreenCloseSessionHook(), &first.ordersScreenCloseSessionHook());

    ServiceContainer second;
    EXPECT_FALSE(second.ordersScreenCloseSessionHook().isSet());
    second.ordersScreenCloseSessionHook().clear(&screen);
    EXPECT_TRUE(first.ordersScreenCloseSessionHook().isSet());
}
