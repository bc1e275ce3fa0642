#pragma once

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>

class Page;
class ServiceContainer;

// The ways out of the journal to another screen: the closing of the own session and of the day,
// which the orders screen beneath publishes in the container's hooks, and signing out.
class SessionJournalExits final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SessionJournalExits)

public:
    static constexpr int menuHookDelayMs = 150;

    SessionJournalExits(ServiceContainer &services, Page *screen);

    // The menu's closing items, while the orders screen beneath offers them and the member may.
    [[nodiscard]] bool offersCloseSession() const;
    [[nodiscard]] bool offersCloseDay() const;
    // Leaves the journal, waits, then runs the orders screen's action when it is still offered.
    QCoro::Task<> runCloseSessionHook();
    QCoro::Task<> runCloseDayHook();
    // Signs out and leaves the login screen alone on the stack.
    QCoro::Task<> logout();

private:
    QCoro::Task<> _runHookLater(bool daySide);

    ServiceContainer &_services;
    QPointer<Page> _screen;
};
