/*
 * Declares the page that shows the ticket number mode and passes picks to a controller, which
 * holds the state the page draws.
 */
#pragma once

#include "ui/kit/page.h"

#include <QCoro/QCoroTask>

class AppBar;
class PlainLabel;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QWidget;
class SegmentedChoice;
class ServiceContainer;
class TicketSettingsController;

// The ticket number mode shared by the terminals and the back office, chosen by a manager.
class TicketSettingsScreen final : public Page
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TicketSettingsScreen)

public:
    explicit TicketSettingsScreen(ServiceContainer &services, QWidget *parent = nullptr);
    ~TicketSettingsScreen() override;

    [[nodiscard]] TicketSettingsController &controller() const { return *_controller; }
    void retranslate() override;

private:
    void _render();
    void _start(QCoro::Task<> task);

    // The controller's callbacks keep its address, so the container must outlive the page and a
    // save still running after it closes.
    ServiceContainer &_services;
    // Owned through its Qt parent, this page.
    TicketSettingsController *_controller = nullptr;
    AppBar *_bar = nullptr;
    QStackedWidget *_stack = nullptr;
    SegmentedChoice *_choice = nullptr;
    PlainLabel *_hint = nullptr;
    QWidget *_pending = nullptr;
    PlainLabel *_pendingText = nullptr;
    QProgressBar *_saving = nullptr;
};
