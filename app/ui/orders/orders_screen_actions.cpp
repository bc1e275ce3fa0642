#include "orders_screen_actions.h"

#include "orders_screen.h"
#include "providers.h"
#include "ui/journal/closing_dialogs.h"
#include "ui/journal/closing_flows.h"
#include "ui/journal/session_journal_screen.h"
#include "ui/navigator.h"
#include "ui/print_queue_services.h"
#include "ui/sales_screen.h"
#include "ui/sign_out.h"
#include "ui/tables_screen.h"

namespace {

// The closings of one orders screen: one flow per screen, so a second tap while a closing runs
// finds it running; its questions are overlays over that screen.
class ScreenClosing final : public QObject
{
public:
    explicit ScreenClosing(OrdersScreen &screen)
        : QObject(&screen), prompter(&screen, screen.services().strings()),
          flows(new ClosingFlows(screen.services(), &screen, prompter))
    {
        setObjectName(QStringLiteral("screenClosing"));
    }

    OverlayClosingPrompter prompter;
    ClosingFlows *flows;
};

ClosingFlows &closingOf(OrdersScreen &screen)
{
    auto *closing = screen.findChild<ScreenClosing *>(QStringLiteral("screenClosing"), Qt::FindDirectChildrenOnly);
    if (!closing)
        closing = new ScreenClosing(screen);
    closing->prompter.setStrings(screen.services().strings());
    return *closing->flows;
}

} // namespace

OrdersScreenActions OrdersScreenActions::defaults()
{
    OrdersScreenActions actions;
    actions.newOrder = [](OrdersScreen &screen) -> QCoro::Task<> {
        if (Navigator *navigator = screen.navigator())
            navigator->push(new SalesScreen(screen.services()));
        co_return;
    };
    actions.openTables = [](OrdersScreen &screen) -> QCoro::Task<> {
        if (Navigator *navigator = screen.navigator())
            navigator->push(new TablesScreen(screen.services()));
        co_return;
    };
    actions.openPrintQueue = [](OrdersScreen &screen) -> QCoro::Task<> {
        auto showing = showPrintQueueDialog(&screen, screen.services());
        co_await std::move(showing);
    };
    actions.closeSession = [](OrdersScreen &screen) -> QCoro::Task<> {
        auto closing = closingOf(screen).closeSession(screen.ownSessionId());
        co_await std::move(closing);
    };
    actions.closeDay = [](OrdersScreen &screen) -> QCoro::Task<> {
        auto closing = closingOf(screen).closeDay();
        co_await std::move(closing);
    };
    actions.openSessionJournal = [](OrdersScreen &screen) -> QCoro::Task<> {
        if (Navigator *navigator = screen.navigator())
            navigator->push(new SessionJournalScreen(screen.services()));
        co_return;
    };
    actions.logout = [](OrdersScreen &screen) -> QCoro::Task<> {
        auto signingOut = signOutToLogin(screen.services(), screen.navigator());
        co_await std::move(signingOut);
    };
    return actions;
}
