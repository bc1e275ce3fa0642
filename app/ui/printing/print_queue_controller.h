#pragma once

#include "core/json.h"
#include "data/local/watch_handle.h"
#include "data/local/table_rows.h"
#include "i18n/app_strings.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class PrintQueueActions;
class Prompter;
class SettingsRepository;

// What the print queue works with. Every pointer must outlive it.
struct PrintQueueServices
{
    PrintQueueActions *actions = nullptr;
    SettingsRepository *settings = nullptr;
    Prompter *prompter = nullptr;
    // The back office's print jobs for this terminal (GET "/print-jobs").
    std::function<QCoro::Task<Json>()> serverJobs;
    // The application version; platformApplicationVersion when unset.
    std::function<std::optional<QString>()> applicationVersion;
    // Shows one ticket's HTML and answers true to print it; the dialog shows the ticket preview
    // dialog over itself when unset.
    std::function<QCoro::Task<bool>(QString html)> previewTicket;
};

// What one answer of the back office gives the server tab.
struct PrintQueueServerAnswer
{
    std::vector<Json> jobs;
    Json counts = Json::object();
};

// The print queue's state and rules: the live outbox, the receipt settings, the back office's
// jobs and every action on them. The dialog shows the state and forwards the taps; nothing here
// touches a widget.
class PrintQueueController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintQueueController)

public:
    PrintQueueController(PrintQueueServices services, AppStrings strings, QObject *parent = nullptr);
    ~PrintQueueController() override;

    // Follows the outbox until the controller goes.
    void watchQueue();
    // Reads the settings, then the server jobs.
    QCoro::Task<> load();
    QCoro::Task<> loadServerJobs();
    QCoro::Task<> retryAll();
    // Each asks first; no notice unless the action fails.
    QCoro::Task<> clearQueue();
    QCoro::Task<> deleteJob(qint64 id);
    QCoro::Task<> setPaused(bool paused);
    QCoro::Task<> retryJob(qint64 id);
    // Shows the stored payload; prints it again when the user asks to.
    QCoro::Task<> previewJob(qint64 id, QString payloadJson);

    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] bool isLoaded() const { return _loaded; }
    [[nodiscard]] bool isPaused() const { return _paused; }
    [[nodiscard]] const QString &receiptPrintMode() const { return _receiptPrintMode; }
    [[nodiscard]] const std::optional<QString> &applicationVersion() const { return _applicationVersion; }
    [[nodiscard]] const std::vector<PrintOutboxData> &localJobs() const { return _jobs; }
    [[nodiscard]] const std::vector<Json> &serverJobs() const { return _serverJobs; }
    [[nodiscard]] const Json &serverCounts() const { return _serverCounts; }
    [[nodiscard]] bool isServerLoading() const { return _serverLoading; }
    [[nodiscard]] const std::optional<QString> &serverError() const { return _serverError; }
    [[nodiscard]] const AppStrings &strings() const { return _strings; }

    // The receipt line at the top, once loaded.
    [[nodiscard]] QString receiptLine() const;
    [[nodiscard]] bool showsAgentNotice() const { return _loaded && _receiptPrintMode == u"agent"; }
    // Rows of the live list still to print (pending or printing), and given up.
    [[nodiscard]] qint64 pendingCount() const;
    [[nodiscard]] qint64 failedCount() const;
    // A row being printed cannot be printed again meanwhile.
    [[nodiscard]] bool canRetry(const PrintOutboxData &job) const { return !_busy && job.status != u"printing"; }
    // The object entries of a readable answer and its counts; nothing when the answer is not an
    // object, or carries `jobs` that is not a list or `counts` that is not an object.
    [[nodiscard]] static std::optional<PrintQueueServerAnswer> readServerAnswer(const Json &answer);

    // Runs a tap's task, logging what escapes it.
    static void start(QCoro::Task<> task);

Q_SIGNALS:
    void headerChanged();
    void localJobsChanged();
    void serverChanged();
    void busyChanged();
    void notice(const QString &message);

private:
    QCoro::Task<> _confirmThen(QString title, QString question, std::function<QCoro::Task<>()> action);
    void _setBusy(bool busy);

    PrintQueueServices _services;
    AppStrings _strings;
    WatchHandle _watch;

    bool _busy = false;
    bool _loaded = false;
    bool _paused = false;
    QString _receiptPrintMode = QStringLiteral("direct");
    bool _receiptsEnabled = true;
    Json _receiptPrinter = Json::object();
    std::optional<QString> _applicationVersion;
    std::vector<PrintOutboxData> _jobs;
    std::vector<Json> _serverJobs;
    Json _serverCounts = Json::object();
    bool _serverLoading = false;
    std::optional<QString> _serverError;
};
