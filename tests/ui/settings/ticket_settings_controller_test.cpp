/*
 * Drives the ticket number mode setting through a controller wired to an in-process service
 * container and a simulated back office. A save touches three places that the tests compare: the
 * stored mode, its pending marker, and the terminal configuration held in memory, with a PUT to
 * /settings carrying the choice out. A confirmed PUT leaves no pending marker, a refused one
 * leaves the choice applied but pending, and a store that fails stops the save before the request
 * is sent.
 */
#include "ui/settings/ticket_settings_controller.h"

#include "core/clock.h"
#include "session/terminal_config_controller.h"
#include "data/local/settings_repository.h"
#include "support/await.h"
#include "support/memory_secure_store.h"
#include "support/memory_sync_state_store.h"
#include "support/shell_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The controller's callbacks capture this rig and the configuration controller by reference, so
// both must outlive the controller. The tests get this by declaring them first, since locals are
// destroyed in reverse order.
struct TicketRig : ShellFixture
{
    ServiceContainer &services = makeServices();

    std::unique_ptr<TicketSettingsController> open(SettingsRepository &settings, TerminalConfigController &config)
    {
        auto controller = std::make_unique<TicketSettingsController>(
            settings, [&config] { return config._load(); }, [this]() -> ZantoApi & { return services.api(); },
            [this] { return services.strings(); });
        // Loading finishes before the controller is handed out, so a test can read the selected
        // mode or save at once.
        await(controller->load());
        return controller;
    }
    std::unique_ptr<TicketSettingsController> open() { return open(services.settings(), services.terminalConfig()); }

    int puts() const { return int(backOffice.requestsTo("PUT", u"/settings"_s).size()); }
};

} // namespace

TEST(TicketSettingsController, AConfirmedChoiceIsAppliedAndNotPending)
{
    TicketRig rig;
    auto controller = rig.open();
    EXPECT_TRUE(controller->isLoaded());
    EXPECT_EQ(controller->selectedMode(), u"server"_s);
    EXPECT_FALSE(controller->isPendingShown());

    await(controller->save(u"server"_s));
    EXPECT_EQ(rig.puts(), 0) << "picking the selected mode sends nothing";

    await(controller->save(u"local"_s));
    EXPECT_EQ(rig.puts(), 1);
    EXPECT_EQ(rig.backOffice.ticketNumberMode, u"local"_s);
    EXPECT_EQ(controller->selectedMode(), u"local"_s);
    EXPECT_FALSE(controller->isSaving());
    EXPECT_FALSE(controller->isPendingShown());
    EXPECT_EQ(await(rig.services.settings().ticketNumberMode()), u"local"_s);
    EXPECT_FALSE(await(rig.services.settings().pendingTicketNumberMode()).has_value());
    EXPECT_EQ(jsonMember(jsonMember(rig.services.terminalConfig().state(), "settings"), "ticket_number_mode"), "local");
}

TEST(TicketSettingsController, AnUnconfirmedChoiceStaysAppliedAndPending)
{
    TicketRig rig;
    // The 500 stands for a back office that is reached but does not confirm, so the PUT still
    // counts as sent.
    rig.backOffice.overrideRoute("PUT", u"/settings"_s, FakeReply::withStatus(500));
    auto controller = rig.open();
    await(controller->save(u"local"_s));
    EXPECT_EQ(rig.puts(), 1);
    EXPECT_FALSE(controller->isSaving());
    EXPECT_TRUE(controller->isPendingShown());
    EXPECT_EQ(controller->selectedMode(), u"local"_s);
    EXPECT_EQ(await(rig.services.settings().ticketNumberMode()), u"local"_s);
    EXPECT_EQ(await(rig.services.settings().pendingTicketNumberMode()), u"local"_s);
    EXPECT_EQ(jsonMember(jsonMember(rig.services.terminalConfig().state(), "settings"), "ticket_number_mode"), "local");

    // Reopening shows the pending line again.
    auto reopened = rig.open();
    EXPECT_EQ(reopened->selectedMode(), u"local"_s);
    EXPECT_TRUE(reopened->isPendingShown());
}

TEST(TicketSettingsController, TheConfigurationGivesTheModeWhenNoneIsStored)
{
    TicketRig rig;
    // In nlohmann JSON a braced list of string-and-value pairs becomes an object, hence the
    // doubled braces: this is settings holding ticket_number_mode.
    await(rig.services.settings().saveTerminalConfig({{"settings", {{"ticket_number_mode", "local"}}}}));
    EXPECT_EQ(rig.open()->selectedMode(), u"local"_s);
}

TEST(TicketSettingsController, AStoreThatFailsEndsTheSaveAndSaysSo)
{
    TicketRig rig;
    MemorySyncStateStore table;
    MemorySecureStore secrets;
    // This repository has its own table, apart from the rig's services, so failing it breaks the
    // setting's storage while the API stays usable.
    SettingsRepository settings(table, secrets, SystemClock::instance(), [] { return QString(); });
    TerminalConfigController config(settings);
    auto controller = rig.open(settings, config);
    QStringList notices;
    QObject::connect(controller.get(), &TicketSettingsController::notice,
                     [&](const QString &message) { notices << message; });
    // Set after open, because loading reads the same table and has to succeed first.
    table.failing = true;
    await(controller->save(u"local"_s));
    EXPECT_FALSE(controller->isSaving());
    EXPECT_EQ(controller->selectedMode(), u"server"_s);
    EXPECT_EQ(rig.puts(), 0);
    EXPECT_EQ(notices, QStringList{rig.services.strings().actionFailed()});

    // Enabled again: the next pick goes through.
    table.failing = false;
    await(controller->save(u"local"_s));
    EXPECT_EQ(controller->selectedMode(), u"local"_s);
    EXPECT_EQ(rig.puts(), 1);
}
