/*
 * Checks that signing out from a page deep in the stack ends on a lone login screen, with the
 * staff state cleared, both when the server answers and when it drops each request.
 */
#include "session/staff_controller.h"
#include "data/local/settings_repository.h"
#include "support/await.h"
#include "support/shell_fixture.h"
#include "ui/kit/navigator.h"
#include "ui/orders/orders_screen.h"
#include "ui/sales/sales_screen.h"
#include "ui/sign_in/login_screen.h"
#include "ui/sign_out.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SignOut, LeavesTheLoginScreenAloneOnTheStack)
{
    // Whether or not the server hears of it, nothing signed-in stays below the login screen.
    for (const bool serverDown : {false, true}) {
        SCOPED_TRACE(serverDown);
        ShellFixture f;
        // Set before the services exist, so no request of theirs gets through.
        if (serverDown)
            f.backOffice.overrideAll(FakeReply::drop());
        ServiceContainer &services = f.makeServices();
        await(services.staff().set(Json{{"id", 4}, {"name", "Amal"}}));
        Navigator navigator;
        navigator.push(new OrdersScreen(services));
        auto *sales = new SalesScreen(services);
        navigator.push(sales);

        // Two pages are on the stack here, so a depth of 1 afterwards means both were removed and
        // the login screen added.
        await(signOutToLogin(services, sales));
        ASSERT_EQ(navigator.depth(), 1);
        EXPECT_NE(qobject_cast<LoginScreen *>(navigator.currentPage()), nullptr);
        EXPECT_FALSE(navigator.canPop());
        EXPECT_FALSE(services.staff().state().has_value());
        EXPECT_GE(f.backOffice.requestsTo("POST", u"/logout"_s).size(), 1); // a dropped request may be resent
    }
}
