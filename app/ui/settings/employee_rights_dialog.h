#pragma once

#include "ui/kit/overlay_dialog.h"

class QLabel;
class QPushButton;
class ServiceContainer;
class SettingsHubController;

// The signed-in member's rights as the hub reads them, with a refresh from the back office that
// redraws the lines once it is done.
class EmployeeRightsDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EmployeeRightsDialog)

public:
    EmployeeRightsDialog(QWidget *anchor, SettingsHubController &controller, ServiceContainer &services);

    void retranslate() override;

private:
    void _render();

    SettingsHubController &_controller;
    ServiceContainer &_services;
    QList<QLabel *> _lines;
    QLabel *_hint = nullptr;
    QPushButton *_refresh = nullptr;
    QPushButton *_close = nullptr;
    bool _refreshing = false;
};
