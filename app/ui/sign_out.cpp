#include "sign_out.h"

#include "data/local/app_state_repository.h"
#include "providers.h"
#include "session/staff_controller.h"
#include "ui/kit/navigator.h"
#include "ui/kit/page.h"
#include "ui/routes.h"

using namespace Qt::StringLiterals;

QCoro::Task<bool> signOutToLogin(ServiceContainer &services, QPointer<Page> from)
{
    co_await services.staff().signOut();
    co_await services.appState().put(u"resume_screen"_s, u"orders"_s);
    if (!from || !from->isOnStack())
        co_return false;
    Navigator *navigator = from->navigator();
    if (!navigator)
        co_return false;
    navigator->replaceAll(Routes::make(Screen::Login, services));
    co_return true;
}
