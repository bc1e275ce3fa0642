#pragma once

#include "i18n/app_strings.h"
#include "ui/kit/overlay_dialog.h"

#include <QDate>
#include <QList>

#include <QCoro/QCoroTask>

#include <optional>

class QPushButton;

// A day between two dates, one touch row per day, the initial day selected.
class DatePickerDialog final : public OverlayDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DatePickerDialog)

public:
    DatePickerDialog(QWidget *anchor, const AppStrings &strings, QDate first, QDate last, QDate initial);

    [[nodiscard]] QDate selected() const { return _selected; }
    [[nodiscard]] QDate firstDate() const { return _first; }
    [[nodiscard]] QDate lastDate() const { return _last; }
    [[nodiscard]] const QList<QPushButton *> &rows() const { return _rows; }
    void select(QDate date);

    // The chosen day, or nothing when cancelled or dismissed.
    static QCoro::Task<std::optional<QDate>> ask(QWidget *anchor, AppStrings strings, QDate first, QDate last,
                                                 QDate initial);

private:
    QDate _first;
    QDate _last;
    QDate _selected;
    QList<QPushButton *> _rows;
};
