#pragma once

#include "data/local/table_rows.h"
#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"
#include "ui/printing/print_queue_controller.h"

#include <QCoro/QCoroTask>

#include <vector>

class QFrame;
class QLabel;
class QPushButton;

// The terminal's print outbox, live, with retry, preview, delete, clear and pause; and the jobs the
// back office holds for the terminal, fetched on demand. The rules are the controller's.
class PrintQueueDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintQueueDialog)

public:
    PrintQueueDialog(QWidget *anchor, PrintQueueServices services, AppStrings strings);
    ~PrintQueueDialog() override;

    // Reads the settings, then the server jobs. showPrintQueueDialog starts it after the first frame.
    QCoro::Task<> load();

    [[nodiscard]] PrintQueueController &controller() const { return *_controller; }
    [[nodiscard]] bool isBusy() const { return _controller->isBusy(); }
    [[nodiscard]] bool isLoaded() const { return _controller->isLoaded(); }
    [[nodiscard]] bool isPaused() const { return _controller->isPaused(); }
    [[nodiscard]] const std::vector<PrintOutboxData> &localJobs() const { return _controller->localJobs(); }

private:
    void _renderHeader();
    void _toast(const QString &message);

    PrintQueueController *_controller = nullptr;
    QLabel *_version = nullptr;
    QLabel *_receiptLine = nullptr;
    QFrame *_agentNotice = nullptr;
    QPushButton *_retryAllButton = nullptr;
    QPushButton *_clearButton = nullptr;
};

// Opens the print queue over context's window; completes when it closes.
QCoro::Task<> showPrintQueueDialog(QWidget *context, PrintQueueServices services, AppStrings strings);
