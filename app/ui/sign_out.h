#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

class Page;
class ServiceContainer;

// Signs the staff member out (the server is told when it can be) and records the orders screen as
// the one a start resumes; then, when `from` is still on its navigator's stack, leaves the login
// screen alone there, so no signed-in screen stays reachable below it. Answers whether it did:
// whatever replaced `from` meanwhile owns the navigation. A failed sign-out fails it, the member
// still signed in; a screen to resume that cannot be recorded is logged and the login comes.
QCoro::Task<bool> signOutToLogin(ServiceContainer &services, QPointer<Page> from);
