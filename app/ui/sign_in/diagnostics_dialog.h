#pragma once

#include "ui/kit/overlay_dialog.h"

#include <QCoro/QCoroTask>

#include <functional>

class AppStrings;
class QPlainTextEdit;

// The network diagnostics: runs the report as it opens, shows a progress ring meanwhile, then the
// report as selectable monospaced text. The report is not kept.
class DiagnosticsDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiagnosticsDialog)

public:
    using Report = std::function<QCoro::Task<QString>()>;

    DiagnosticsDialog(QWidget *anchor, const AppStrings &strings, Report report);

    [[nodiscard]] bool isRunning() const { return _running; }
    [[nodiscard]] QPlainTextEdit *reportView() const { return _report; }

private:
    QCoro::Task<> _run(Report report);

    QWidget *_progress = nullptr;
    QPlainTextEdit *_report = nullptr;
    bool _running = true;
};
