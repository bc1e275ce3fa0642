#pragma once

#include <QCoro/QCoroTask>

class Navigator;
class ServiceContainer;

// Signs the staff member out (the server is told when it can be), then leaves the login screen
// alone on the stack, so no signed-in screen stays reachable below it.
QCoro::Task<> signOutToLogin(ServiceContainer &services, Navigator *navigator);
