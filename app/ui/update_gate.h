#pragma once

#include "core/json.h"

#include <QString>
#include <QWidget>

// Wraps every screen for the life of the application and, once self-update is in, offers
// releases. For now it only shows its child; it keeps what the root view tells it (origin,
// language, terminal settings, busy, disabled) so the update check can take it from here.
class UpdateGate final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateGate)

public:
    UpdateGate(QWidget *child, QString baseUrl, bool disabled, QWidget *parent = nullptr);

    void setLanguage(const QString &language) { _language = language; }
    void setSettings(Json settings) { _settings = std::move(settings); }
    void setBusy(bool busy) { _busy = busy; }

    [[nodiscard]] QWidget *child() const { return _child; }
    [[nodiscard]] const QString &baseUrl() const { return _baseUrl; }
    [[nodiscard]] const QString &language() const { return _language; }
    [[nodiscard]] const Json &settings() const { return _settings; }
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] bool isDisabled() const { return _disabled; }

private:
    QWidget *_child;
    QString _baseUrl;
    QString _language;
    Json _settings = Json::object();
    bool _busy = false;
    bool _disabled;
};
