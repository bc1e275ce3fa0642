/*
 * Lets the user step an hour and a minute up and down and returns the time through the awaitable
 * ask(). makeColumn builds both columns, each from a label pointer to fill and a step method to
 * call. _hour and _minute hold the state; setTime and the step methods change them and then call
 * refresh(), which writes both labels, so both columns must be built before any of these run.
 */
#include "time_picker_dialog.h"

#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

TimePickerDialog::TimePickerDialog(QWidget *anchor, const AppStrings &strings, QTime initial)
    : OverlayDialog(anchor)
{
    setObjectName(u"timePickerDialog"_s);
    setTitle(strings.chooseExactTime());
    auto *row = new QWidget(panel());
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addStretch(1);
    // Hours before minutes in both directions, as a clock reads.
    row->setLayoutDirection(Qt::LeftToRight);
    // The column is created under panel() and moves under row when the layout takes it, which
    // brings it under the left-to-right direction set on row.
    line->addWidget(makeColumn(u"hour"_s, _hourValue, &TimePickerDialog::stepHour));
    auto *colon = new QLabel(u":"_s, row);
    Theme::setTextRole(colon, Theme::TextRole::Title);
    line->addWidget(colon);
    line->addWidget(makeColumn(u"minute"_s, _minuteValue, &TimePickerDialog::stepMinute));
    line->addStretch(1);
    contentLayout()->addWidget(row);

    addButton(strings.cancel(), Buttons::Variant::Text, Rejected, u"timePickerCancel"_s);
    addButton(strings.confirm(), Buttons::Variant::Filled, Accepted, u"timePickerConfirm"_s);
    // An invalid QTime reports -1 for hour and minute, so midnight stands in for it.
    setTime(initial.isValid() ? initial : QTime(0, 0));
}

// value is a reference to the member pointer, so the label made here becomes _hourValue or
// _minuteValue. Any name other than "hour" is announced as minutes.
QWidget *TimePickerDialog::makeColumn(const QString &name, QLabel *&value, void (TimePickerDialog::*step)(int))
{
    auto *column = new QWidget(panel());
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto makeButton = [&](Icon icon, int delta, const QString &suffix) {
        auto *button = new QPushButton(column);
        button->setObjectName(u"timePicker_%1_%2"_s.arg(name, suffix));
        button->setIcon(iconFor(icon, Theme::primary(), 28));
        button->setIconSize(QSize(28, 28));
        button->setMinimumSize(64, 48);
        // Holding the button down repeats clicked, and each repeat moves the value by one more
        // step.
        button->setAutoRepeat(true);
        // Icon-only: the name says which field moves which way, for assistive tools.
        button->setAccessibleName((delta > 0 ? u"+ "_s : u"- "_s) + (name == u"hour" ? u"h"_s : u"min"_s));
        button->setToolTip(button->accessibleName());
        // step and delta are captured by copy, as they are locals that end long before a click;
        // makeButton itself can capture by reference because it is used only inside this method.
        connect(button, &QPushButton::clicked, this, [this, step, delta] { (this->*step)(delta); });
        return button;
    };
    layout->addWidget(makeButton(Icon::Add, 1, u"up"_s), 0, Qt::AlignHCenter);
    value = new QLabel(column);
    value->setObjectName(u"timePicker_%1"_s.arg(name));
    value->setAlignment(Qt::AlignCenter);
    value->setMinimumWidth(64);
    Theme::setTextRole(value, Theme::TextRole::Title);
    layout->addWidget(value);
    layout->addWidget(makeButton(Icon::Remove, -1, u"down"_s), 0, Qt::AlignHCenter);
    return column;
}

void TimePickerDialog::setTime(QTime time)
{
    _hour = time.hour();
    _minute = time.minute();
    refresh();
}

void TimePickerDialog::stepHour(int delta)
{
    // The remainder keeps the sign in C++, so 24 is added before the second one: from 0, a step of
    // -1 gives -1, then 23. From 23, a step of 1 gives 24, then 0.
    _hour = ((_hour + delta) % 24 + 24) % 24;
    refresh();
}

void TimePickerDialog::stepMinute(int delta)
{
    // Minutes wrap on their own and do not carry: one step up from 10:59 gives 10:00, and one step
    // down from 10:00 gives 10:59.
    _minute = ((_minute + delta) % 60 + 60) % 60;
    refresh();
}

void TimePickerDialog::refresh()
{
    // Pads to two digits in base 10, so 7 shows as 07.
    _hourValue->setText(u"%1"_s.arg(_hour, 2, 10, QChar(u'0')));
    _minuteValue->setText(u"%1"_s.arg(_minute, 2, 10, QChar(u'0')));
}

QCoro::Task<std::optional<QTime>> TimePickerDialog::ask(QWidget *anchor, AppStrings strings, QTime initial)
{
    if (!anchor)
        co_return std::nullopt;
    auto *dialog = new TimePickerDialog(anchor, strings, initial);
    const auto chosen = co_await acceptedAnswer(dialog, [](TimePickerDialog &shown) { return shown.selected(); });
    // A dismissed dialog and an invalid time both end as no answer, so a caller that gets a value
    // can rely on it being a valid time.
    if (!chosen || !chosen->isValid())
        co_return std::nullopt;
    co_return chosen;
}
