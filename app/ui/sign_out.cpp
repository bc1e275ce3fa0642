#include "sign_out.h"

#include "providers.h"
#include "session/staff_controller.h"
#include "sign_in/login_screen.h"
#include "ui/kit/navigator.h"

#include <QPointer>

QCoro::Task<> signOutToLogin(ServiceContainer &services, Navigator *navigator)
{
    QPointer<Navigator> target(navigator);
    co_await services.staff().signOut();
    if (target)
        target->replaceAll(new LoginScreen(services));
}
