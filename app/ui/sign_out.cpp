/*
 * Ends the staff session, records the screen to resume, then swaps the navigation stack for the
 * login screen, each step waiting for the one before.
 */
#include "sign_out.h"

#include "data/local/app_state_repository.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/routes.h"

#include <QLoggingCategory>

#include <exception>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSignOut, "zanto.sign_out")

QCoro::Task<bool> signOutToLogin(ServiceContainer &services, QPointer<Page> from)
{
    co_await services.staff().signOut();
    try {
        co_await services.appState().put(QString::fromUtf16(AppStateRepository::resumeScreenKey), u"orders"_s);
    } catch (const std::exception &error) {
        // Signed out all the same: the login screen must come.
        qCWarning(lcSignOut).noquote() << u"Could not record the screen to resume:"_s << QString::fromUtf8(error.what());
    }
    // The page may be destroyed while the coroutine is suspended, so the pointer is tested after
    // the last co_await; nothing suspends between this test and replaceAll().
    if (!from || !from->isOnStack())
        co_return false;
    Navigator *navigator = from->navigator();
    if (!navigator)
        co_return false;
    navigator->replaceAll(Routes::make(Screen::Login, services, navigator));
    co_return true;
}
