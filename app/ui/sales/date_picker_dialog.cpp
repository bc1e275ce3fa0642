/*
 * Lists the days of a range as checkable rows and marks the selected one. The constructor fills
 * _rows in date order, so a row's position is its distance in days from _first, and select relies
 * on that. Both the opening day and later taps go through select, and ask reads the result once
 * the dialog is accepted.
 */
#include "date_picker_dialog.h"

#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/row_list.h"
#include "ui/kit/theme.h"

#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
QLocale localeFor(const AppStrings &strings)
{
    const QString code = strings.languageCode();
    if (code == u"ar")
        return QLocale(QLocale::Arabic, QLocale::Morocco);
    if (code == u"en")
        return QLocale(QLocale::English);
    if (code == u"es")
        return QLocale(QLocale::Spanish);
    // Any other code, not only the French one, gets French day names.
    return QLocale(QLocale::French, QLocale::France);
}
} // namespace

// A last day before the first is raised to it, which keeps the bounds ordered for std::clamp: 10
// May to 8 May lists 10 May alone.
DatePickerDialog::DatePickerDialog(QWidget *anchor, const AppStrings &strings, QDate first, QDate last,
                                   QDate initial)
    : OverlayDialog(anchor), _first(first), _last(last < first ? first : last)
{
    setObjectName(u"datePickerDialog"_s);
    setTitle(strings.chooseExactTime());
    const QLocale locale = localeFor(strings);

    const RowList list = RowList::start(panel(), u"datePickerList"_s);
    QWidget *host = list.host;
    int index = 0;
    for (QDate day = _first; day.isValid() && day <= _last; day = day.addDays(1)) {
        const QString text = locale.toString(day, u"dddd d MMMM yyyy"_s);
        QPushButton *row = Buttons::create(text, Buttons::Variant::Row, host, u"datePickerDay_%1"_s.arg(index++));
        row->setCheckable(true);
        row->setIconSize(QSize(24, 24));
        row->setAccessibleName(text);
        // The click has already toggled the row, so tapping the chosen day unchecks it; select
        // sets the state of all rows again and the mark stays.
        connect(row, &QPushButton::clicked, this, [this, day] { select(day); });
        list.rows->addWidget(row);
        _rows << row;
    }
    list.finishInPanel(340, 360);
    contentLayout()->addWidget(list.scroll);

    addButton(strings.cancel(), Buttons::Variant::Text, Rejected, u"datePickerCancel"_s);
    addButton(strings.confirm(), Buttons::Variant::Filled, Accepted, u"datePickerConfirm"_s);
    // Comes after the loop because select marks existing rows. An initial day outside the range
    // moves to the nearer end, an invalid one to the first day.
    select(std::clamp(initial.isValid() ? initial : _first, _first, _last));
}

void DatePickerDialog::select(QDate date)
{
    if (!date.isValid() || date < _first || date > _last)
        return;
    _selected = date;
    static const QIcon mark = iconFor(Icon::Check, Theme::primary());
    // The transparent icon takes the same room as the mark, so texts do not shift when the
    // selection moves.
    static const QIcon room = iconFor(Icon::Check, Qt::transparent);
    // With _first on 3 May, 5 May gives 2, the third row.
    const qint64 chosen = _first.daysTo(date);
    for (qsizetype i = 0; i < _rows.size(); ++i) {
        _rows[i]->setChecked(i == chosen);
        _rows[i]->setIcon(i == chosen ? mark : room);
    }
}

QCoro::Task<std::optional<QDate>> DatePickerDialog::ask(QWidget *anchor, AppStrings strings, QDate first,
                                                        QDate last, QDate initial)
{
    if (!anchor)
        co_return std::nullopt;
    auto *dialog = new DatePickerDialog(anchor, strings, first, last, initial);
    const auto chosen = co_await acceptedAnswer(dialog, [](DatePickerDialog &shown) { return shown.selected(); });
    if (!chosen || !chosen->isValid())
        co_return std::nullopt;
    co_return chosen;
}
