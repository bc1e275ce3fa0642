#pragma once

#include "core/json.h"
#include "update/update_gate_controller.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <memory>

class Prompter;
class UpdateBanner;

// Wraps every screen for the life of the application: the child fills it, and while a release is
// offered the update banner sits in its top-left corner with the child moved down under it. The rules live in the controller;
// the root view hands new inputs (language, terminal settings, busy) whenever they change.
class UpdateGate final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateGate)

public:
    // Without a prompter, the details are asked with the window's overlay dialogs.
    UpdateGate(QWidget *child, QString baseUrl, bool disabled, QWidget *parent = nullptr,
               UpdateGateOptions options = {}, Prompter *prompter = nullptr);
    ~UpdateGate() override;

    void setLanguage(const QString &language);
    void setSettings(Json settings);
    void setBaseUrl(const QString &baseUrl);
    void setBusy(bool busy);

    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] const QString &baseUrl() const { return _controller->baseUrl(); }
    [[nodiscard]] const QString &language() const { return _language; }
    [[nodiscard]] const Json &settings() const { return _controller->settings(); }
    [[nodiscard]] bool isBusy() const { return _controller->isBusy(); }
    [[nodiscard]] bool isDisabled() const { return _controller->isDisabled(); }

    [[nodiscard]] UpdateGateController &controller() const { return *_controller; }
    [[nodiscard]] UpdateBanner *banner() const { return _banner; }
    // Asks the details through the prompter and runs the action chosen there.
    QCoro::Task<> openDetails();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _refresh();
    void _placeBanner();

    QWidget *_child;
    QString _language = QStringLiteral("fr");
    UpdateGateController *_controller;
    UpdateBanner *_banner;
    std::unique_ptr<Prompter> _ownPrompter;
    Prompter *_prompter;
    UpdateAppConfig _config;
    Qt::ApplicationState _applicationState;
};
