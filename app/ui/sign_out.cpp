#include "sign_out.h"

#include "providers.h"
#include "session/staff_controller.h"
#include "ui/kit/navigator.h"
#include "ui/routes.h"

#include <QPointer>

QCoro::Task<> signOutToLogin(ServiceContainer &services, Navigator *navigator)
{
    QPointer<Navigator> target(navigator);
    co_await services.staff().signOut();
    if (target)
        target->replaceAll(Routes::make(Screen::Login, services));
}
