#pragma once

#include "data/local/settings_repository.h"
#include "session/staff_controller.h"
#include "support/database_helpers.h"
#include "support/fake_clock.h"
#include "support/fake_prompter.h"
#include "support/shell_fixture.h"
#include "ui/closing/fake_closing_prompter.h"
#include "support/journal_rows.h"
#include "ui/journal/session_journal_actions.h"
#include "ui/journal/session_journal_controller.h"
#include "ui/journal/session_journal_exits.h"
#include "ui/journal/session_journal_screen.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"

// A journal screen over a fresh container, with scripted prompters, on a navigator above another
// page (the orders screen's place), shown at a till's size so its list builds the lines in view.
// Nothing is loaded until the test says so.
struct JournalRig
{
    FakeClock clock;
    ShellFixture shell;
    ServiceContainer *services = nullptr;
    Navigator navigator;
    FakePrompter prompter;
    FakeClosingPrompter closing;
    Page *below = new Page;
    SessionJournalScreen *screen = nullptr;

    explicit JournalRig(const Json &staff)
    {
        ServiceContainer::Overrides overrides;
        overrides.clock = &clock;
        services = &shell.makeServices(overrides);
        await(services->staff().set(staff));
        navigator.resize(1366, 768);
        navigator.show();
        navigator.push(below);
        screen = new SessionJournalScreen(*services, deps());
        navigator.push(screen);
    }

    // The scripted prompters; the first load waits for the test.
    SessionJournalDeps deps() { return SessionJournalDeps{&prompter, &closing, false}; }
    ZantoDatabase &db() { return services->database(); }
    SessionJournalController &journal() { return screen->controller(); }
    SessionJournalActions &actions() { return screen->actions(); }
    SessionJournalExits &exits() { return screen->exits(); }
    void load() { await(journal().load()); }
    std::vector<OutboxData> operations(const QString &type)
    {
        auto &outbox = db().outbox();
        return await(db().select(outbox).where(outbox.type == type).get());
    }
    std::vector<PrintOutboxData> printJobs()
    {
        return await(db().select(db().printOutbox()).get());
    }
    static std::vector<qint64> ids(const std::vector<SessionJournalEntry> &entries)
    {
        std::vector<qint64> found;
        for (const SessionJournalEntry &entry : entries)
            found.push_back(entry.session.id);
        return found;
    }
};

inline Json manager(qint64 id = 1) { return Json{{"id", id}, {"name", "Nadia"}, {"role", "manager"}}; }
inline Json cashier(qint64 id = 2) { return Json{{"id", id}, {"name", "Amal"}, {"role", "cashier"}}; }
