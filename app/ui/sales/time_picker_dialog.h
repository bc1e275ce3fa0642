#pragma once

#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"

#include <QTime>

#include <QCoro/QCoroTask>

#include <optional>

class QLabel;
class QPushButton;

// An hour and a minute, each moved by touch buttons (held down, they repeat).
class TimePickerDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TimePickerDialog)

public:
    TimePickerDialog(QWidget *anchor, const AppStrings &strings, QTime initial);

    [[nodiscard]] QTime selected() const { return QTime(_hour, _minute); }
    void setTime(QTime time);
    void stepHour(int delta);
    void stepMinute(int delta);

    // The chosen time, or nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<QTime>> ask(QWidget *anchor, AppStrings strings, QTime initial);

private:
    QWidget *makeColumn(const QString &name, QLabel *&value, void (TimePickerDialog::*step)(int));
    void refresh();

    int _hour = 0;
    int _minute = 0;
    QLabel *_hourValue = nullptr;
    QLabel *_minuteValue = nullptr;
};
