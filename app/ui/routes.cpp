/*
 * Turns a Screen value into a page and finds such a page again on a navigator's stack. make tags
 * each page with its screen as a dynamic property, and backToOpen looks for that tag, so a page
 * built any other way is not found.
 */
#include "ui/routes.h"

#include "providers.h"
#include "ui/journal/session_journal_screen.h"
#include "ui/kit/navigator.h"
#include "ui/orders/orders_screen.h"
#include "ui/printing/print_queue_services.h"
#include "ui/sales/catalog_screen.h"
#include "ui/sales/sales_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/sign_in/login_screen.h"
#include "ui/sign_in/pairing_screen.h"
#include "ui/tables/tables_screen.h"
#include "ui/terminal_revoked_screen.h"
#include "ui/update/updates_screen.h"

#include <algorithm>

namespace Routes {

namespace {

// The screen a page made here shows, kept on the page: a page found on the stack is told by it.
constexpr const char *kScreen = "zantoScreen";

Page *create(Screen screen, ServiceContainer &services, QWidget *parent)
{
    // Without a default case the compiler can warn when a new Screen value is not handled; the
    // null below is for values outside the enum.
    switch (screen) {
    case Screen::Pairing:
        return new PairingScreen(services, {}, parent);
    case Screen::Login:
        return new LoginScreen(services, parent);
    case Screen::Orders:
        return new OrdersScreen(services, {}, parent);
    case Screen::Tables:
        return new TablesScreen(services, {}, parent);
    case Screen::Sales:
        return new SalesScreen(services, {}, parent);
    case Screen::Settings:
        return new SettingsScreen(services, {}, parent);
    case Screen::SessionJournal:
        return new SessionJournalScreen(services, {}, parent);
    case Screen::Catalog:
        return new CatalogScreen(services, parent);
    case Screen::Updates:
        return new UpdatesScreen(services, {}, parent);
    case Screen::TerminalRevoked:
        return new TerminalRevokedScreen(services, parent);
    }
    return nullptr;
}

} // namespace

Page *make(Screen screen, ServiceContainer &services, QWidget *parent)
{
    Page *page = create(screen, services, parent);
    if (page)
        page->setProperty(kScreen, int(screen));
    return page;
}

// When no page matches, the stack is left untouched and the caller can push a new one.
bool backToOpen(Screen screen, Navigator &navigator)
{
    const QList<Page *> pages = navigator.pages();
    // Searches from the end of the list, so of several pages for the same screen the last one is
    // taken.
    const auto open = std::find_if(pages.crbegin(), pages.crend(), [screen](const Page *page) {
        // An untagged page yields an invalid QVariant, which does not equal even the 0 of Pairing.
        return page->property(kScreen) == QVariant(int(screen));
    });
    if (open == pages.crend())
        return false;
    Page *found = *open;
    navigator.popUntil([found](Page *page) { return page == found; });
    return true;
}

QCoro::Task<> showPrintQueue(QWidget *context, ServiceContainer &services)
{
    return showPrintQueueDialog(context, services);
}

} // namespace Routes
