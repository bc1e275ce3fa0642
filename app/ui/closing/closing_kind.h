#pragma once

#include "core/json.h"
#include "data/local/closing_figures.h"

#include <QCoro/QCoroTask>

#include <QDateTime>
#include <QString>

#include <optional>

class AppStrings;
class ClosingPrompter;
class OrdersRepository;
class PrintService;
class SettingsRepository;

// What the member chose in a closing's dialog. A dialog without a report switch leaves the report
// to the print mode alone; one that asks no cash and no note sends neither.
struct ClosingChoice
{
    bool printReport = true;
    bool showItems = true;
    std::optional<double> countedCash;
    std::optional<QString> closeNote;
};

// What a closing's dialog opens with.
struct ClosingDefaults
{
    CloseTotals totals;
    bool showItems = true;
    bool printReport = true;
    QString currency;
};

// What tells closing the member's own session from closing the business day: how its figures are
// read, the dialog it asks, the report it prints and the outbox operation it queues. The caller
// picks one of the two once; the flow reads it and never asks which closing it runs.
struct ClosingKind
{
    // The figures and the sold items; sessionId is the current session's, which the day ignores.
    QCoro::Task<CloseTotals> (*totals)(ClosingFigures figures, std::optional<qint64> sessionId);
    QCoro::Task<SoldItems> (*items)(ClosingFigures figures, std::optional<qint64> sessionId);
    // The report switch's default; a dialog without one answers true without a read.
    QCoro::Task<bool> (*reportDefault)(SettingsRepository &settings);
    // None when the member cancelled or dismissed the dialog.
    QCoro::Task<std::optional<ClosingChoice>> (*ask)(ClosingPrompter &prompter, AppStrings strings,
                                                     ClosingDefaults defaults);
    Json (*report)(const CloseTotals &totals, const QDateTime &now, const std::optional<Json> &items,
                   bool linesWarned);
    QCoro::Task<bool> (PrintService::*print)(Json report);
    // False when nothing was open or pending to close.
    QCoro::Task<bool> (*queue)(OrdersRepository &orders, qint64 memberId, bool printReport, ClosingChoice choice);

    static const ClosingKind session;
    static const ClosingKind day;

    // The fixed texts of the dialogs.
    static const QString countedCashLabel;
    static const QString closeNoteLabel;
    static const QString dayReportLabel;
};
