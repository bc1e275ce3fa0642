/*
 * Tests the service container together with the terminal configuration and staff controllers that
 * it hands out. Services are made on request and then kept, except that invalidateApi() makes the
 * API client and the sync worker be replaced. The controllers hold a copy in memory of what the
 * settings repository stores and fill it asynchronously, so a test awaits a load, waits for a
 * signal or polls before it relies on that state. Many tests write through one object and read
 * through another, which shows that they work on the same database.
 */
#include "session/staff_controller.h"
#include "session/terminal_config_controller.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/orders_repository.h"
#include "data/p2p/p2p_sync_service.h"
#include "data/sync/outbox_repository.h"
#include "data/local/settings_repository.h"
#include "data/sync/sync_worker.h"
#include "printing/print_service.h"
#include "support/wait_until.h"
#include "support/await.h"
#include "support/database_helpers.h"
#include "support/fake_clock.h"
#include "support/shell_fixture.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(ServiceContainer, DefaultsWithoutStartValues)
{
    TempDataDir dir;
    // Declared before the container, which is given its address, and therefore destroyed after it.
    // The same order keeps the temporary directory alive for as long as the container.
    MemorySecureStore secrets;
    ServiceContainer::Overrides overrides;
    overrides.secureStore = &secrets;
    ServiceContainer services(overrides);
    EXPECT_EQ(services.terminalUuid(), u"local"_s);
    EXPECT_EQ(services.locale(), u"fr"_s);
    EXPECT_FALSE(services.isHub());
    EXPECT_EQ(services.config().baseUrl, QString::fromUtf16(ServiceContainer::kDefaultBaseUrl));
    EXPECT_TRUE(services.config().baseUrl.startsWith(u"https://"_s));
    EXPECT_EQ(services.appActivity(), 0);
    EXPECT_FALSE(services.staffRevoked().has_value());
    // Its own lazily opened database works like any other.
    await(services.settings().setLocale(u"es"_s));
    EXPECT_EQ(await(services.settings().locale()), u"es"_s);
    services.database().close();
}

TEST(ServiceContainer, ServicesAreMadeOnceAndTheClientAgainAfterInvalidation)
{
    ShellFixture f;
    ServiceContainer::Overrides overrides;
    overrides.terminalUuid = u"uuid-1"_s;
    overrides.locale = u"ar"_s;
    overrides.isHub = true;
    ServiceContainer &services = f.makeServices(overrides);
    EXPECT_EQ(services.terminalUuid(), u"uuid-1"_s);
    // The start locale has to reach the strings object as well as the container's own setting.
    EXPECT_EQ(services.strings().languageCode(), u"ar"_s);
    EXPECT_TRUE(services.isHub());
    EXPECT_EQ(&services.database(), &f.database);
    EXPECT_EQ(&services.settings(), &services.settings());
    EXPECT_EQ(&services.staff(), &services.staff());

    ZantoApi *first = &services.api();
    EXPECT_EQ(&services.api(), first);
    QSignalSpy invalidated(&services, &ServiceContainer::apiInvalidated);
    services.invalidateApi();
    EXPECT_EQ(invalidated.count(), 1);
    // Comparing addresses is meaningful because the old client is still alive; had it been freed,
    // the new one could have landed at the same address.
    EXPECT_NE(&services.api(), first);
    // The old client still answers: requests in flight finish on it.
    EXPECT_EQ(first->baseUrl(), services.api().baseUrl());

    // The sync worker follows the client: the same one until the client is rebuilt.
    SyncWorker *worker = &services.syncWorker();
    EXPECT_EQ(&services.syncWorker(), worker);
    services.invalidateApi();
    EXPECT_NE(&services.syncWorker(), worker);
    // The replaced worker can still be asked for its state, so a pointer taken earlier remains
    // usable after the invalidation.
    EXPECT_FALSE(worker->isRunning());
}

TEST(ServiceContainer, RecordsASaleThroughItsRepositoriesWithTheTerminalNumberPrefix)
{
    ShellFixture f;
    ServiceContainer::Overrides overrides;
    // The local number begins with T, the first four characters of this identifier in upper case,
    // and a dash: ab12cd34-... gives TAB12-.
    overrides.terminalUuid = u"ab12cd34-0000-4000-8000-000000000001"_s;
    ServiceContainer &services = f.makeServices(overrides);
    EXPECT_EQ(&services.orders(), &services.orders());
    EXPECT_EQ(&services.outbox(), &services.outbox());
    EXPECT_EQ(&services.p2pSyncService(), &services.p2pSyncService());
    EXPECT_EQ(services.p2pSyncService().startCount(), 0); // made, never started

    OrderInput sale;
    CartLine line;
    line.name = u"Tajine"_s;
    line.quantity = 2;
    line.unitPriceCents = 4500;
    sale.items.push_back(line);
    // One call has two effects that are checked below: the stored order gets its local number, and
    // a single order.created entry waits in the outbox to be sent.
    const QString uuid = await(services.orders().createOrder(sale));
    const Order stored = orderHeld(services.database(), uuid);
    ASSERT_TRUE(stored.localNumber.has_value());
    EXPECT_TRUE(stored.localNumber->startsWith(u"TAB12-"_s)) << stored.localNumber->toStdString();
    const auto pending = await(services.outbox().pending());
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending.front().type, u"order.created"_s);
}

TEST(ServiceContainer, MakesOnePrintServiceThatStartsNoWork)
{
    ShellFixture f;
    FakeClock clock;
    ServiceContainer::Overrides overrides;
    overrides.clock = &clock;
    ServiceContainer &services = f.makeServices(overrides);
    const auto &outbox = services.database().printOutbox();
    PrintOutboxCompanion stale;
    stale.type = u"receipt"_s;
    stale.payloadJson = u"{}"_s;
    stale.status = u"printing"_s;
    stale.createdAt = QDateTime::currentDateTimeUtc();
    // Inserted before the print service is first asked for, so that its creation meets a row it
    // could wrongly reset.
    await(services.database().insert(outbox, stale));

    PrintService &print = services.printService();
    EXPECT_EQ(&services.printService(), &print);
    // Rows left "printing" are only reset by the first flush or retry, never by creating the service.
    EXPECT_EQ(await(services.database().select(outbox).getSingle()).status, u"printing"_s);
    EXPECT_FALSE(await(print.printPaused()));

    // It keeps the container's clock: a ticket for later is stamped and held by that time.
    EXPECT_TRUE(await(print._print(u"day_report"_s, Json::object(), clock.nowUtc().addSecs(600))));
    // The outbox holds two rows by now, the stale one and the new ticket. The filter on pending is
    // what leaves getSingle() exactly one.
    const auto held = await(services.database().select(outbox).where(outbox.status == u"pending"_s).getSingle());
    // Exact equality works because both sides read the fake clock, which nothing moves during the
    // test; with the system clock the two readings would differ.
    EXPECT_EQ(held.createdAt, clock.nowUtc());
    EXPECT_EQ(held.notBefore, clock.nowUtc().addSecs(600));
}

TEST(ServiceContainer, BusyCounterStaysWithinBoundsAndSignalsOnlyChanges)
{
    ShellFixture f;
    ServiceContainer &services = f.makeServices();
    QSignalSpy changes(&services, &ServiceContainer::appActivityChanged);
    // Lowering at zero neither goes negative nor emits a signal, which is why it is missing from
    // the count at the end.
    services.lowerActivity();
    EXPECT_EQ(services.appActivity(), 0);
    services.raiseActivity();
    services.raiseActivity();
    EXPECT_TRUE(services.isBusy());
    // The two raises already brought the counter to 2, so this call changes nothing and stays
    // silent. The next one is cut from 5000 to kMaxActivity, and -3 further down is lifted to 0.
    services.setAppActivity(2);
    services.setAppActivity(5000);
    EXPECT_EQ(services.appActivity(), ServiceContainer::kMaxActivity);
    services.setAppActivity(-3);
    EXPECT_EQ(services.appActivity(), 0);
    EXPECT_FALSE(services.isBusy());
    EXPECT_EQ(changes.count(), 4); // 1, 2, 999, 0
}

TEST(ServiceContainer, RevocationClearsTheStaffAndPublishesTheDeviceEveryTime)
{
    ShellFixture f;
    ServiceContainer &services = f.makeServices();
    await(services.settings().setStaff(Json{{"id", 7}, {"name", "Amal"}}));
    await(services.settings().setStaffToken(u"staff-token"_s));
    // The record and the token go into storage first and are then loaded, so that there is a
    // session in memory as well as on disk for the revocation to clear.
    await(services.staff()._load());
    ASSERT_TRUE(services.staff().state().has_value());
    QSignalSpy published(&services, &ServiceContainer::staffRevokedChanged);
    QSignalSpy staffChanged(&services.staff(), &StaffController::changed);

    const Json device{{"name", "Caisse 2"}};
    services.staffRevocationCallback()(device);
    // The device is published before the callback returns, so it can be checked without waiting.
    EXPECT_EQ(services.staffRevoked(), device);
    // wait() reacts to emissions made after it starts, so clearing the staff finishes later, on
    // the event loop. Storage is not read until then.
    ASSERT_TRUE(staffChanged.wait(5000));
    EXPECT_FALSE(services.staff().state().has_value());
    EXPECT_FALSE(await(services.settings().staff()).has_value());
    EXPECT_FALSE(await(services.settings().staffToken()).has_value());

    // A second revocation with the same map is published again; a non-map becomes an empty map.
    services.onStaffRevoked(device);
    services.onStaffRevoked(Json("oops"));
    EXPECT_EQ(services.staffRevoked(), Json::object());
    // One publication comes from the callback and one from each direct call, the repeated device
    // included. Dropping equal values would leave two and hide a second revocation of the same
    // terminal.
    EXPECT_GE(published.count(), 3);
}

TEST(TerminalConfigController, LoadsTheStoredMapWithAnEffectiveTicketNumberMode)
{
    struct Case
    {
        const char *name;
        // No value means that no row is written at all, which differs from a row whose text cannot
        // be parsed.
        std::optional<QString> stored;
        Json expected;
    };
    // Each expected map has the mode "server", as no local choice is stored. What varies is how
    // much of the stored map survives: unreadable text counts as an empty map, a settings value
    // that is a list is replaced while its sibling currency stays, and existing settings are kept
    // beside the added mode.
    const std::vector<Case> cases = {
        {"nothing stored", std::nullopt, Json{{"settings", {{"ticket_number_mode", "server"}}}}},
        {"not JSON", u"{oops"_s, Json{{"settings", {{"ticket_number_mode", "server"}}}}},
        {"settings is a list", u"{\"currency\":\"MAD\",\"settings\":[1,2]}"_s,
         Json{{"currency", "MAD"}, {"settings", {{"ticket_number_mode", "server"}}}}},
        {"settings kept, mode added", u"{\"settings\":{\"auto_update\":true}}"_s,
         Json{{"settings", {{"auto_update", true}, {"ticket_number_mode", "server"}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShellFixture f;
        // Writes through a store of its own on the fixture's database, before the container
        // exists, so the controller's first load already finds the row.
        DatabaseSyncStateStore table(f.database);
        if (c.stored)
            await(table.write(u"terminal_config"_s, *c.stored));
        ServiceContainer &services = f.makeServices();
        TerminalConfigController &config = services.terminalConfig();
        EXPECT_EQ(config.state(), Json::object()); // empty until loaded
        // The load started with the controller but completes on the event loop, so a spy attached
        // here still catches its signal.
        QSignalSpy loaded(&config, &TerminalConfigController::changed);
        ASSERT_TRUE(loaded.wait(5000));
        EXPECT_EQ(config.state(), c.expected);
    }
}

TEST(TerminalConfigController, FollowsTheLocalTicketNumberChoiceOnReload)
{
    ShellFixture f;
    ServiceContainer &services = f.makeServices();
    // This load completes before the local choice is stored, so the "local" found at the end can
    // only come from the second one. No configuration row is written: the mode is merged in from a
    // separate setting.
    await(services.terminalConfig()._load());
    await(services.settings().setTicketNumberMode(u"local"_s));
    await(services.terminalConfig()._load());
    EXPECT_EQ(services.terminalConfig().state()["settings"]["ticket_number_mode"], "local");
}

TEST(StaffController, SignOutTellsTheServerOnlyForAnIntegerIdAndAlwaysClears)
{
    struct Case
    {
        const char *name;
        Json staff;
        int logoutStatus;
        // The staff_id that the logout request must carry; no value means that no request may be
        // sent.
        std::optional<qint64> sentId;
    };
    // The text "7" looks like a number but is not a JSON integer, so it is treated like a missing
    // id. The last case makes the server answer 500 to show that a failed logout does not keep the
    // session.
    const std::vector<Case> cases = {
        {"integer id", Json{{"id", 7}, {"name", "Amal"}}, 200, 7},
        {"text id", Json{{"id", "7"}}, 200, std::nullopt},
        {"no id", Json{{"name", "Amal"}}, 200, std::nullopt},
        {"server refuses", Json{{"id", 9}}, 500, 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShellFixture f;
        if (c.logoutStatus != 200)
            f.backOffice.overrideRoute("POST", u"/logout"_s, FakeReply::withStatus(c.logoutStatus));
        ServiceContainer &services = f.makeServices();
        await(services.settings().setStaff(c.staff));
        await(services.settings().setStaffToken(u"staff-token"_s));
        StaffController &staff = services.staff();
        // Signed out before the first load finished: the stored session is used.
        await(staff.signOut());
        const auto sent = f.backOffice.requestsTo("POST", u"/logout"_s);
        if (c.sentId) {
            ASSERT_EQ(sent.size(), 1);
            // The extra parentheses keep the preprocessor from splitting the braced initializer
            // into several macro arguments at its comma.
            EXPECT_EQ(sent.first().json(), (Json{{"staff_id", *c.sentId}}));
        } else {
            EXPECT_TRUE(sent.isEmpty());
        }
        // Checked for every case, whatever was sent or answered: the state in memory, the stored
        // record and the stored token must all be gone.
        EXPECT_FALSE(staff.state().has_value());
        EXPECT_FALSE(await(services.settings().staff()).has_value());
        EXPECT_FALSE(await(services.settings().staffToken()).has_value());
    }
}

TEST(StaffController, LoadsThenFollowsSetAndClear)
{
    ShellFixture f;
    ServiceContainer &services = f.makeServices();
    await(services.settings().setStaff(Json{{"id", 1}}));
    StaffController &staff = services.staff();
    // The stored record is not visible yet, because the load that began with the controller needs
    // the event loop to finish.
    EXPECT_FALSE(staff.state().has_value());
    ASSERT_TRUE(waitUntil([&] { return staff.state().has_value(); }));
    EXPECT_EQ(*staff.state(), (Json{{"id", 1}}));
    // set() has to update both copies: the next line reads the record back from storage, the one
    // after it from the controller's memory.
    await(staff.set(Json{{"id", 2}, {"work_mode", "table"}}));
    EXPECT_EQ((*await(services.settings().staff()))["id"], 2);
    EXPECT_EQ((*staff.state())["id"], 2);
    await(staff.clear());
    EXPECT_FALSE(staff.state().has_value());
}
