/*
 * Leads from the journal to the closing actions in the service container's hooks, and to the login
 * screen. A closing is offered while its hook is set and the member's rights allow it. Running one
 * removes the journal page first, waits, then reads the hook again and awaits it.
 */
#include "session_journal_exits.h"

#include "journal_rights.h"

#include "providers.h"
#include "session/staff_controller.h"
#include "till/closing_hook.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/sign_out.h"

#include <QCoro/QCoroTimer>

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// Holds only the container and the flag, nothing of the journal, so the wait may outlast the page.
// The container must outlive it.
QCoro::Task<> runHookAfterDelay(ServiceContainer &services, bool daySide)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(SessionJournalExits::menuHookDelayMs));
    // Read again: the orders screen may have closed meanwhile.
    ClosingHook::Action hook =
        (daySide ? services.ordersScreenCloseDayHook() : services.ordersScreenCloseSessionHook()).action();
    if (!hook)
        co_return;
    co_await hook();
}

} // namespace

SessionJournalExits::SessionJournalExits(ServiceContainer &services, Page *screen)
    : QObject(screen), _services(services), _screen(screen)
{
}

bool SessionJournalExits::offersCloseSession() const
{
    return _services.ordersScreenCloseSessionHook().isSet() && JournalRights::of(_services.staff().state()).closeSession;
}

bool SessionJournalExits::offersCloseDay() const
{
    return _services.ordersScreenCloseDayHook().isSet() && JournalRights::of(_services.staff().state()).closeDay;
}

QCoro::Task<> SessionJournalExits::runCloseSessionHook()
{
    return _runHookLater(false);
}

QCoro::Task<> SessionJournalExits::runCloseDayHook()
{
    return _runHookLater(true);
}

// Without a co_await this is a plain function: the page is removed before the call returns.
QCoro::Task<> SessionJournalExits::_runHookLater(bool daySide)
{
    // Nothing of this object is used after the pop: the journal and its parts go with it.
    ServiceContainer &services = _services;
    if (_screen) {
        if (Navigator *navigator = _screen->navigator())
            navigator->removePage(_screen);
    }
    return runHookAfterDelay(services, daySide);
}

QCoro::Task<> SessionJournalExits::logout()
{
    (void)co_await signOutToLogin(_services, _screen);
}
