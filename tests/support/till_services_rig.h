#pragma once

#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "providers.h"
#include "till/cart_controller.h"

#include "support/await.h"
#include "support/fake_clock.h"
#include "support/sample_cart.h"
#include "support/shell_fixture.h"
#include "support/wait_until.h"

#include <QString>

#include <gtest/gtest.h>

// The till's services over a fresh database, with print modes of their own and the sample cart
// (33,00) in the cart. No widget anywhere.
struct TillServicesRig
{
    FakeClock clock{QDateTime(QDate(2026, 3, 14), QTime(12, 0), Qt::UTC)};
    ShellFixture shell;
    ServiceContainer *services = nullptr;

    TillServicesRig(const QString &preparationMode, const QString &receiptMode)
    {
        ServiceContainer::Overrides overrides;
        overrides.clock = &clock;
        services = &shell.makeServices(overrides);
        await(services->settings().setPreparationPrintMode(preparationMode));
        await(services->settings().setReceiptPrintMode(receiptMode));
        EXPECT_TRUE(waitUntil([this] { return cart().isRestored(); }));
        addSampleLines(cart());
    }

    CartController &cart() { return services->cart(); }
    // The shell's own, which outlives the services a restart ends.
    ZantoDatabase &db() { return shell.database; }
};
