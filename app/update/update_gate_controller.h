#pragma once

#include "app_release.h"
#include "core/json.h"
#include "update_app_config.h"
#include "update_gate_timer.h"
#include "update_installer.h"
#include "update_labels.h"
#include "update_service.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class Clock;

struct UpdateGateOptions
{
    UpdateServiceOptions service;
    UpdateInstallerOptions installer;
    const Clock *clock = nullptr;          // the system clock when null
    UpdateGateTimerFactory timerFactory;   // Qt timers when empty
    std::chrono::milliseconds checkInterval = std::chrono::seconds(900);
    std::chrono::milliseconds tickInterval = std::chrono::seconds(1);
};

// The rules of the update gate, without widgets: checks for a newer release at start, on a timer,
// when the application returns to the foreground and when the origin or the settings change;
// downloads it at once within the update policy, or after an urgent countdown that runs only while
// the terminal is idle; offers a verified installer, and starts it only when the operator asks.
class UpdateGateController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateGateController)

public:
    UpdateGateController(QString baseUrl, bool disabled, UpdateGateOptions options = {},
                         UpdateAppConfig config = {}, QObject *parent = nullptr);
    ~UpdateGateController() override;

    // Checks once and starts the periodic check (nothing when disabled).
    void start();
    void onResumed();
    // New inputs from the root view: a changed origin or settings map (by content) checks again.
    void setInputs(const QString &baseUrl, const Json &settings);
    void setBusy(bool busy);
    void setLabels(const UpdateLabels &labels) { _labels = &labels; }

    [[nodiscard]] QCoro::Task<> _check();
    [[nodiscard]] QCoro::Task<> _download();
    [[nodiscard]] QCoro::Task<> _install();
    [[nodiscard]] QCoro::Task<> _retry();
    void _tick();

    // Detached forms for taps and timers: no failure ever leaves them.
    void check();
    void download();
    void install();
    void retry();

    [[nodiscard]] bool isDisabled() const { return _disabled; }
    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] const QString &baseUrl() const { return _baseUrl; }
    [[nodiscard]] const Json &settings() const { return _settings; }
    [[nodiscard]] const UpdateLabels &labels() const { return *_labels; }

    [[nodiscard]] const std::optional<AppRelease> &release() const { return _release; }
    [[nodiscard]] const std::optional<QString> &file() const { return _file; }
    [[nodiscard]] double progress() const { return _progress; }
    [[nodiscard]] bool isDownloading() const { return _downloading; }
    [[nodiscard]] bool isInstalling() const { return _installing; }
    [[nodiscard]] bool isChecking() const { return _checking; }
    [[nodiscard]] const std::optional<QString> &error() const { return _error; }
    [[nodiscard]] int countdown() const { return _countdown; }
    [[nodiscard]] bool isTickerActive() const { return _ticker->isActive(); }
    [[nodiscard]] bool isCheckTimerActive() const { return _checkTimer->isActive(); }

    [[nodiscard]] bool showsBanner() const { return !_disabled && _release.has_value(); }
    [[nodiscard]] QString bannerMessage() const;
    [[nodiscard]] QString detailsTitle() const;

    [[nodiscard]] static int clampedCountdown(const AppRelease &release);

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] std::unique_ptr<UpdateService> _service() const;
    QCoro::Task<> _restorePending(InstalledVersion installed);
    void _reset();
    void _startTicker();
    void _stopTicker();
    void _run(QCoro::Task<> task);

    QString _baseUrl;
    Json _settings = Json::object();
    bool _busy = false;
    bool _disabled = false;
    bool _started = false;
    UpdateGateOptions _options;
    UpdateAppConfig _config;
    const UpdateLabels *_labels;

    std::optional<AppRelease> _release;
    std::optional<QString> _file;
    double _progress = 0;
    bool _downloading = false;
    bool _installing = false;
    bool _checking = false;
    std::optional<QString> _error;
    int _countdown = 0;
    std::unique_ptr<UpdateGateTimer> _checkTimer;
    std::unique_ptr<UpdateGateTimer> _ticker;
};
