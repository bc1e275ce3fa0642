#pragma once

#include "data/sync/sync_outcome.h"

#include <QObject>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class ServiceContainer;

// The background work of the two working screens (orders and sales) while one is open: the
// periodic sync step with what follows each outcome, the peer service and the resume entry. It
// holds the container only, never the screen; the screen wires terminalRefused to its navigator
// and adds its own steps through setAfterSync and ticked. Closing it (or deleting it) stops the
// timer and the peer service it started; work already under way finishes without signalling, owned
// by the container's task tracker.
class ScreenBackgroundWork final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScreenBackgroundWork)

public:
    static constexpr std::chrono::milliseconds defaultInterval{20000};

    // resumeScreen: the app-state value that makes the next start come back here ("orders", "sales").
    ScreenBackgroundWork(ServiceContainer &services, QString resumeScreen, QObject *parent = nullptr);
    ~ScreenBackgroundWork() override;

    void setInterval(std::chrono::milliseconds interval);
    [[nodiscard]] std::chrono::milliseconds interval() const { return _interval; }

    // Writes the resume entry without waiting; a failure is only logged.
    void recordResumeScreen();
    // Starts the peer service with the container's hub flag; a failure is ignored.
    QCoro::Task<> startPeerService();
    // The full catalogue and configuration reload from the back office; a failure is ignored.
    QCoro::Task<> refreshCatalogue();
    // Asks TillSync to read the stored terminal configuration again; a failure is ignored.
    QCoro::Task<> reloadConfiguration();
    // Whether a terminal token is stored (false when it cannot be read).
    QCoro::Task<bool> hasToken();

    // The till's sync step (TillSync), then, while this work is open: on a refused terminal
    // terminalRefused is emitted and nothing else runs; otherwise the after-sync work of the
    // screen runs and synced is emitted. Answers the outcome.
    QCoro::Task<SyncOutcome> syncStep();
    // Work the screen adds after each step that was not refused (scope, reminder ...).
    void setAfterSync(std::function<QCoro::Task<>(SyncOutcome)> afterSync) { _afterSync = std::move(afterSync); }

    // Every interval: a sync step, not awaited by the next tick, then ticked.
    void startTimer();
    [[nodiscard]] bool isTimerActive() const { return _timer.isActive(); }
    // Ends the timer and the peer service this work started; later results are dropped.
    void close();
    [[nodiscard]] bool isClosed() const { return _closed; }
    [[nodiscard]] bool online() const { return _online; }

Q_SIGNALS:
    // The back office refused the terminal: every screen gives way to the terminal-revoked one.
    void terminalRefused();
    void ticked();
    void synced(bool ok);

private:
    ServiceContainer &_services;
    QString _resumeScreen;
    std::chrono::milliseconds _interval = defaultInterval;
    QTimer _timer;
    std::function<QCoro::Task<>(SyncOutcome)> _afterSync;
    bool _peerStarted = false;
    bool _closed = false;
    bool _online = true;
};
