/*
 * Checks the controller behind the settings hub: which entries a staff member gets, the wording of
 * the rights, the switches it loads and stores, and the refresh of rights from the back office.
 * The rules for entries and texts are static functions over JSON and need no rig. The other tests
 * open a controller on the fixture's settings and staff services, with prompts and session
 * start-up faked, and compare its state with what is stored. The staff member lives in the staff
 * service, so a change made there shows in the controller.
 */
#include "ui/settings/settings_hub_controller.h"

#include "fake_session_startup.h"

#include "session/staff_controller.h"
#include "data/local/settings_repository.h"
#include "support/await.h"
#include "support/fake_prompter.h"
#include "support/shell_fixture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The controller keeps pointers to the prompter and the start-up layer, so it is declared after
// them and destroyed before them.
struct HubRig : ShellFixture
{
    ServiceContainer &services = makeServices();
    FakePrompter prompter;
    FakeSessionStartup startup;
    std::unique_ptr<SettingsHubController> controller;

    // Builds the controller without loading it, so a test can look at the state before load(). A
    // start-up layer passed in stays the caller's property; without one the rig's own is used.
    SettingsHubController &open(SessionStartup *ownStartup = nullptr)
    {
        SettingsHubController::Services s;
        s.settings = &services.settings();
        s.staff = &services.staff();
        // The api and the strings are given as callables, so they are fetched from the container
        // when needed and not fixed here.
        s.api = [this]() -> ZantoApi & { return services.api(); };
        s.startup = ownStartup ? ownStartup : &startup;
        s.prompter = &prompter;
        s.strings = [this] { return services.strings(); };
        controller = std::make_unique<SettingsHubController>(std::move(s));
        return *controller;
    }
};

using E = SettingsHubEntry;

} // namespace

// The journal needs can_view_session_journal to be a real true; if that member is absent or null,
// the permissions list decides. An explicit false beats the list, and neither 1 nor the text
// "true" counts. A permissions member that is plain text is not searched as a list. Ticket
// numbering depends on the manager role.
TEST(SettingsHubController, EntriesFollowTheMembersRightsAndRole)
{
    struct Case
    {
        const char *staff;
        bool journal;
        bool numbering;
    };
    const Case cases[] = {
        {"null", false, false},
        {R"({"role":"manager"})", false, true},
        {R"({"role":"cashier","permissions":["view_session_journal"]})", true, false},
        {R"({"role":"manager","can_view_session_journal":false,"permissions":["view_session_journal"]})", false, true},
        {R"({"role":"waiter","can_view_session_journal":true})", true, false},
        {R"({"role":"waiter","can_view_session_journal":1})", false, false},
        {R"({"role":"waiter","can_view_session_journal":"true"})", false, false},
        {R"({"role":"waiter","can_view_session_journal":null,"permissions":["view_session_journal"]})", true, false},
        {R"({"role":"cashier","can_access_settings":true,"permissions":"view_session_journal"})", false, false},
    };
    for (const Case &c : cases) {
        const Json parsed = Json::parse(c.staff);
        // The text null becomes nullopt, the case of no staff member at all.
        const std::optional<Json> staff = parsed.is_null() ? std::nullopt : std::optional<Json>(parsed);
        const QList<E> entries = SettingsHubController::entries(staff, true);
        EXPECT_EQ(entries.contains(E::SessionJournal), c.journal) << c.staff;
        EXPECT_EQ(entries.contains(E::TicketNumbering), c.numbering) << c.staff;
        for (E always : {E::OfflineMode, E::StartWithSystem, E::EmployeeRights, E::Printer, E::Scale, E::Scanner,
                         E::Catalog, E::AutoUpdates, E::Updates})
            EXPECT_TRUE(entries.contains(always)) << c.staff << " " << int(always);
    }
    // The checks above ignore order. A manager with the journal right gets both conditional
    // entries, so this comparison fixes the order of the whole list.
    const Json manager = {{"role", "manager"}, {"can_view_session_journal", true}};
    EXPECT_EQ(SettingsHubController::entries(manager, true),
              (QList<E>{E::OfflineMode, E::StartWithSystem, E::SessionJournal, E::EmployeeRights, E::Printer,
                        E::TicketNumbering, E::Scale, E::Scanner, E::Catalog, E::AutoUpdates, E::Updates}));
    EXPECT_FALSE(SettingsHubController::entries(manager, false).contains(E::OfflineMode))
        << "the offline switch waits for the stored value";
}

// Only print_sessions is in the list, so the journal reads "Non" and printing "Oui". Without a
// member the name becomes a dash.
TEST(SettingsHubController, RightsTexts)
{
    const AppStrings fr = AppStrings::of(u"fr"_s);
    const Json staff = {{"name", "Nadia"}, {"permissions", {"print_sessions"}}};
    EXPECT_EQ(SettingsHubController::rightsSummary(fr, staff),
              u"Journal des sessions: Non · Impression des sessions: Oui"_s);
    EXPECT_EQ(SettingsHubController::rightsLines(fr, staff),
              (QStringList{u"Employé: Nadia"_s, u"Journal des sessions: Non"_s, u"Impression des sessions: Oui"_s}));
    EXPECT_EQ(SettingsHubController::rightsLines(fr, std::nullopt).first(), u"Employé: —"_s);
}

// A change is checked in the controller and in the stored settings, since one could move without
// the other.
TEST(SettingsHubController, LoadsItsSwitchesAndStoresEachChange)
{
    HubRig rig;
    SettingsHubController &hub = rig.open();
    EXPECT_FALSE(hub.isLoaded());
    EXPECT_TRUE(hub.updatesBlocked()) << "blocked until read";
    // Set after open() and before load(), so the value seen later must have been asked for during
    // the load.
    rig.startup.enabled = true;
    await(hub.load());
    EXPECT_TRUE(hub.isLoaded());
    EXPECT_FALSE(hub.isOffline());
    EXPECT_TRUE(hub.updatesBlocked()) << "a missing value counts as blocked";
    EXPECT_TRUE(hub.startWithSystem());

    // Going offline asks first; a refusal leaves the terminal online.
    await(hub.toggleOffline(true));
    // No answer was queued for this question, and the fake then counts as a refusal. The accepted
    // case below queues one.
    ASSERT_EQ(rig.prompter.confirms.size(), 1u);
    EXPECT_EQ(rig.prompter.confirms[0].message, rig.services.strings().confirmOfflineMode());
    EXPECT_FALSE(hub.isOffline());
    EXPECT_FALSE(await(rig.services.settings().offlineMode()));
    rig.prompter.confirmAnswers = {true};
    await(hub.toggleOffline(true));
    EXPECT_TRUE(hub.isOffline());
    EXPECT_TRUE(await(rig.services.settings().offlineMode()));
    await(hub.toggleOffline(false));
    EXPECT_EQ(rig.prompter.confirms.size(), 2u) << "going online needs no confirmation";
    EXPECT_FALSE(await(rig.services.settings().offlineMode()));

    // The switch and the stored value are opposites: turning automatic updates on stores blocked
    // as false.
    await(hub.setAutoUpdates(true));
    EXPECT_FALSE(hub.updatesBlocked());
    EXPECT_FALSE(await(rig.services.settings().updatesBlocked()));

    // A refused registration leaves the switch off.
    rig.startup.enabled = false;
    rig.startup.refusing = true;
    await(hub.setStartWithSystem(true));
    // The switch was on since the load, so finding it off shows that the controller follows the
    // layer's answer and does not keep its own earlier value.
    EXPECT_FALSE(hub.startWithSystem());
    rig.startup.refusing = false;
    await(hub.setStartWithSystem(true));
    EXPECT_TRUE(hub.startWithSystem());
}

TEST(SettingsHubController, AClosedPageLoadsNoFurther)
{
    // The page owns its start-up layer: closing it while the stored switches are read takes both.
    HubRig rig;
    auto pageStartup = std::make_unique<FakeSessionStartup>();
    SettingsHubController &hub = rig.open(pageStartup.get());
    const int queriesBefore = FakeSessionStartup::queries;
    // The load is started but not awaited, so the controller and then its start-up layer can be
    // destroyed while it is under way. Awaiting it afterwards must end without using either.
    auto loading = hub.load();
    rig.controller.reset();
    pageStartup.reset();
    await(std::move(loading));
    // The counter is static, so it can still be read although the layer that would have been asked
    // is gone.
    EXPECT_EQ(FakeSessionStartup::queries, queriesBefore);
}

// The member starts as a cashier without the journal right, and the answer of the back office
// grants it. The entries must follow without a new controller.
TEST(SettingsHubController, RefreshingRightsMergesTheServersAnswer)
{
    HubRig rig;
    rig.backOffice.setRoute("GET", u"/staff/:id"_s, [](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"staff", {{"id", 7}, {"can_view_session_journal", true}}}});
    });
    await(rig.services.staff().set({{"id", 7}, {"name", "Amina"}, {"role", "cashier"}}));
    SettingsHubController &hub = rig.open();
    EXPECT_FALSE(SettingsHubController::hasPermission(hub.staff(), "view_session_journal"));
    await(hub.refreshRights());
    EXPECT_TRUE(SettingsHubController::hasPermission(hub.staff(), "view_session_journal"));
    // The answer carries no name, so finding it still there shows that the answer was merged into
    // the member and did not replace it.
    EXPECT_EQ(jsonMember(*hub.staff(), "name"), "Amina");
    EXPECT_TRUE(hub.entries().contains(E::SessionJournal));

    // An id that names no one (text, or a number no integer holds) asks nothing; a failing server
    // changes nothing.
    for (const Json &id : {Json("7"), Json(1e300)}) {
        SCOPED_TRACE(id.dump());
        const Json unnamed = {{"id", id}, {"name", "Amina"}, {"role", "cashier"}};
        await(rig.services.staff().set(unnamed));
        // Forgets the requests made so far, so the empty list below speaks of this refresh alone.
        rig.backOffice.clearRequests();
        await(hub.refreshRights());
        EXPECT_TRUE(rig.backOffice.requests().isEmpty());
        EXPECT_EQ(*hub.staff(), unnamed);
    }
    await(rig.services.staff().set({{"id", 7}, {"name", "Amina"}}));
    rig.backOffice.overrideAll(FakeReply::withStatus(500));
    await(hub.refreshRights());
    EXPECT_EQ(*hub.staff(), (Json{{"id", 7}, {"name", "Amina"}}));
}
