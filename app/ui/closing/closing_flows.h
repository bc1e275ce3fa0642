#pragma once

#include "data/local/closing_figures.h"

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class ClosingPrompter;
class Page;
class ServiceContainer;
struct ClosingKind;

// The orders screen's two closing actions: the member's own session and the business day. Each
// shows its figures, asks, queues its outbox operation, has the report printed here or by the back
// office, signs the member out and leaves the login screen alone on the stack.
//
// The orders screen owns one (as a child) and runs closeSession(_ownSessionId) and closeDay() from
// its menu and from the journal's hooks. A second call while one runs does nothing.
class ClosingFlows final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClosingFlows)

public:
    // screen: the orders screen, whose being on the stack decides the navigation; prompter must
    // live as long as the screen. The reports' times come from the container's clock.
    ClosingFlows(ServiceContainer &services, Page *screen, ClosingPrompter &prompter);

    QCoro::Task<> closeSession(std::optional<qint64> ownSessionId);
    QCoro::Task<> closeDay();

    [[nodiscard]] bool isRunning() const { return _running; }

    // Why no session or day can close yet: a payment taken and waiting for its record would be
    // counted in no report, or in a report closed without it. None when nothing waits.
    [[nodiscard]] static std::optional<QString> paymentWaitingText(ServiceContainer &services);

    // How the report print and the sync cycle are started without waiting (runDetached unless a
    // test wants to await them).
    using Starter = std::function<void(QCoro::Task<>)>;
    void setStarter(Starter starter) { _starter = std::move(starter); }

private:
    [[nodiscard]] bool _shown() const;
    // The one flow of both closings; ownSessionId is the current session's, which the day ignores.
    QCoro::Task<> _close(const ClosingKind &kind, std::optional<qint64> ownSessionId);
    // Signs out, remembers the orders screen, prints the report and leaves the login screen alone.
    // Static: the screen and this object may be gone by then.
    static QCoro::Task<> _finish(ServiceContainer &services, QPointer<Page> screen, Starter starter,
                                 std::optional<Json> report, const ClosingKind &kind);

    ServiceContainer &_services;
    QPointer<Page> _screen;
    ClosingPrompter &_prompter;
    ClosingFigures _figures;
    bool _running = false;
    Starter _starter;
};
