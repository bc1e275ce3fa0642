#pragma once

#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"

#include <QDateTime>
#include <QList>

#include <QCoro/QCoroTask>

#include <optional>

class TapRow;

// The answer of the schedule dialog: one of the proposed times, the exact-time pickers, or the
// removal of the cart's schedule.
struct ScheduleAnswer
{
    enum class Kind { proposal, custom, clear };
    Kind kind = Kind::proposal;
    QDateTime proposal;
};

// The five proposed times with when each would print in the kitchen, then the exact-time entry
// and, for a scheduled cart, the removal entry.
class ScheduleDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScheduleDialog)

public:
    static constexpr int kListWidth = 380;

    ScheduleDialog(QWidget *anchor, const AppStrings &strings, QList<QDateTime> proposals, QDateTime now,
                   int preparationMinutes, bool hasSchedule);

    [[nodiscard]] const std::optional<ScheduleAnswer> &answer() const { return _answer; }
    [[nodiscard]] const QList<TapRow *> &rows() const { return _rows; }

    // The answer, or nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<ScheduleAnswer>> ask(QWidget *anchor, AppStrings strings,
                                                          QList<QDateTime> proposals, QDateTime now,
                                                          int preparationMinutes, bool hasSchedule);

private:
    TapRow *addEntry(QWidget *host, Icon icon, const QString &title, const QString &subtitle,
                     const QString &objectName, ScheduleAnswer answer);

    std::optional<ScheduleAnswer> _answer;
    QList<TapRow *> _rows;
};
