#pragma once

#include "core/json.h"
#include "data/local/database_connection.h"
#include "data/local/tables.h"
#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>
#include <vector>

class PrintQueueActions;
class Prompter;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;
class SettingsRepository;
class ZantoDatabase;

// What the print queue dialog works with. Every pointer must outlive the dialog.
struct PrintQueueDialogServices
{
    ZantoDatabase *database = nullptr;
    PrintQueueActions *actions = nullptr;
    SettingsRepository *settings = nullptr;
    Prompter *prompter = nullptr;
    // The back office's print jobs for this terminal (GET "/print-jobs").
    std::function<QCoro::Task<Json>()> serverJobs;
    // The application version; platformApplicationVersion when unset.
    std::function<std::optional<QString>()> applicationVersion;
    // Shows one ticket and answers true to print it; showTicketPreviewDialog when unset.
    std::function<QCoro::Task<bool>(QWidget *, QString, AppStrings)> previewTicket;
};

// The terminal's print outbox, live, with retry, preview, delete, clear and pause; and the jobs the
// back office holds for the terminal, fetched on demand.
class PrintQueueDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintQueueDialog)

public:
    static constexpr int watchedRows = 200;

    PrintQueueDialog(QWidget *anchor, PrintQueueDialogServices services, AppStrings strings);
    ~PrintQueueDialog() override;

    // Reads the settings, then the server jobs. showPrintQueueDialog starts it after the first frame.
    QCoro::Task<> load();

    [[nodiscard]] bool isBusy() const { return _busy; }
    [[nodiscard]] bool isLoaded() const { return _loaded; }
    [[nodiscard]] bool isPaused() const { return _paused; }
    [[nodiscard]] const std::vector<PrintOutboxData> &localJobs() const { return _jobs; }

private:
    void _buildLocalTab(QTabWidget *tabs);
    void _buildServerTab(QTabWidget *tabs);
    void _setJobs(const std::vector<PrintOutboxData> &jobs);
    void _renderHeader();
    void _renderLocal();
    void _renderServer();
    void _applyEnabled();
    QWidget *_localRow(const PrintOutboxData &job);
    QWidget *_serverRow(const Json &job, int index);
    void _start(QCoro::Task<> task);

    QCoro::Task<> _loadServerJobs();
    QCoro::Task<> _retryAll();
    QCoro::Task<> _clearQueue();
    QCoro::Task<> _confirmThen(QString title, QString question,
                               std::function<QCoro::Task<>()> action);
    QCoro::Task<> _togglePaused(bool paused);
    QCoro::Task<> _retryJob(qint64 id);
    QCoro::Task<> _deleteJob(qint64 id);
    QCoro::Task<> _previewJob(qint64 id, QString payloadJson);
    void _toast(const QString &message);

    PrintQueueDialogServices _services;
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

    QLabel *_version = nullptr;
    QLabel *_receiptLine = nullptr;
    QFrame *_agentNotice = nullptr;
    QLabel *_pendingCount = nullptr;
    QLabel *_failedCount = nullptr;
    QPushButton *_pauseChip = nullptr;
    QFrame *_pausedBanner = nullptr;
    QLabel *_localEmpty = nullptr;
    QScrollArea *_localScroll = nullptr;
    QWidget *_localList = nullptr;
    QToolButton *_serverRefresh = nullptr;
    QWidget *_serverCounters = nullptr;
    QLabel *_serverPendingCount = nullptr;
    QLabel *_serverFailedCount = nullptr;
    QWidget *_serverProgress = nullptr;
    QLabel *_serverMessage = nullptr;
    QScrollArea *_serverScroll = nullptr;
    QWidget *_serverList = nullptr;
    QPushButton *_retryAllButton = nullptr;
    QPushButton *_clearButton = nullptr;
};

// Opens the print queue over context's window; completes when it closes.
QCoro::Task<> showPrintQueueDialog(QWidget *context, PrintQueueDialogServices services,
                                   AppStrings strings);
