/*
 * Shows a list of tappable entries and returns the chosen one through the awaitable ask(). Each
 * row made by addEntry carries its own ScheduleAnswer; a tap stores that in _answer and accepts
 * the dialog, after which ask() reads it. The custom kind carries no time: it only tells the
 * caller that an exact time is wanted.
 */
#include "schedule_dialog.h"

#include "tap_row.h"
#include "till/schedule_planner.h"

#include "ui/kit/buttons.h"
#include "ui/kit/icons.h"
#include "ui/kit/row_list.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

ScheduleDialog::ScheduleDialog(QWidget *anchor, const AppStrings &strings, QList<QDateTime> proposals,
                               QDateTime now, int preparationMinutes, bool hasSchedule)
    : OverlayDialog(anchor)
{
    setObjectName(u"scheduleDialog"_s);
    setTitle(strings.scheduleOrder());

    const RowList list = RowList::start(panel(), u"scheduleList"_s);
    QWidget *host = list.host;
    QVBoxLayout *column = list.rows;

    for (int i = 0; i < proposals.size(); ++i) {
        // Rows keep the order of the proposals and their names count from 0, so the third is
        // scheduleProposal_2. An empty list leaves the divider and the entries below it.
        const QDateTime proposal = proposals.at(i);
        column->addWidget(addEntry(host, Icon::Schedule, SchedulePlanner::formatSchedule(proposal, now),
                                   SchedulePlanner::proposalSubtitle(proposal, now, preparationMinutes),
                                   u"scheduleProposal_%1"_s.arg(i),
                                   ScheduleAnswer{ScheduleAnswer::Kind::proposal, proposal}));
    }
    auto *divider = new QFrame(host);
    divider->setObjectName(u"scheduleDivider"_s);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    column->addWidget(addEntry(host, Icon::CalendarMonth, strings.chooseExactTime(), {},
                               u"scheduleCustom"_s, ScheduleAnswer{ScheduleAnswer::Kind::custom, {}}));
    // The removal row exists only when there is a schedule to remove, so the length of rows()
    // varies: five proposals give 6 rows without a schedule and 7 with one.
    if (hasSchedule)
        column->addWidget(addEntry(host, Icon::EventBusy, strings.removeSchedule(), {}, u"scheduleClear"_s,
                                   ScheduleAnswer{ScheduleAnswer::Kind::clear, {}}));
    list.finishInPanel(kListWidth, 480);
    contentLayout()->addWidget(list.scroll);

    // Cancelling closes with Rejected and leaves _answer empty.
    QPushButton *cancel = addButton(strings.cancel(), Buttons::Variant::Text, Rejected, u"scheduleCancel"_s);
    cancel->setAccessibleName(strings.cancel());
}

// Builds one row, with an icon on the left or right by layout direction, a title and an optional
// subtitle, and ties the given answer to its tap.
TapRow *ScheduleDialog::addEntry(QWidget *host, Icon icon, const QString &title, const QString &subtitle,
                                 const QString &objectName, ScheduleAnswer answer)
{
    auto *row = new TapRow(host);
    row->setObjectName(objectName);
    // Either value replaces the 48 set by TapRow. It is a minimum, so a subtitle that wraps can
    // still make the row taller.
    row->setMinimumHeight(subtitle.isEmpty() ? 52 : 64);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 4, 8, 4);
    line->setSpacing(12);
    auto *iconLabel = new QLabel(row);
    // The pixmap is drawn once, for the layout direction and pixel ratio in force when the row is
    // built.
    iconLabel->setPixmap(Icons::pixmap(icon, Theme::onSurfaceVariant(), 24, layoutDirection(),
                                       devicePixelRatioF()));
    line->addWidget(iconLabel);
    auto *texts = new QVBoxLayout();
    texts->setSpacing(0);
    PlainLabel *titleLabel = PlainLabel::create(title, row, objectName + u"_title"_s);
    Theme::setTextRole(titleLabel, Theme::TextRole::RowTitle);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        PlainLabel *subtitleLabel = PlainLabel::create(subtitle, row, objectName + u"_subtitle"_s);
        Theme::setTextRole(subtitleLabel, Theme::TextRole::Detail);
        subtitleLabel->setWordWrap(true);
        texts->addWidget(subtitleLabel);
    }
    // The stretch gives the texts all the width the icon leaves, which is the width the subtitle
    // wraps to.
    line->addLayout(texts, 1);
    // The row is named as a whole, with title and subtitle joined by a comma, so assistive tools
    // can read both from the one tappable element.
    row->setAccessibleName(subtitle.isEmpty() ? title : title + u", "_s + subtitle);
    // The answer is captured by copy because the parameter is gone by the time of a tap. It is
    // stored before accept(), since ask() reads it once the dialog is accepted.
    connect(row, &TapRow::tapped, this, [this, answer] {
        _answer = answer;
        accept();
    });
    // The list only refers to the rows; host owns them as their parent.
    _rows << row;
    return row;
}

// The parameters are taken by value because the coroutine outlives the call that starts it, and
// references to the caller's temporaries could end during the wait.
QCoro::Task<std::optional<ScheduleAnswer>> ScheduleDialog::ask(QWidget *anchor, AppStrings strings,
                                                               QList<QDateTime> proposals, QDateTime now,
                                                               int preparationMinutes, bool hasSchedule)
{
    // Without an anchor no dialog is made, and the caller gets the same empty result as for a
    // cancel.
    if (!anchor)
        co_return std::nullopt;
    auto *dialog = new ScheduleDialog(anchor, strings, std::move(proposals), std::move(now),
                                      preparationMinutes, hasSchedule);
    const auto answer = co_await acceptedAnswer(dialog, [](ScheduleDialog &shown) { return shown.answer(); });
    // The awaited value is an optional inside an optional: the outer one is empty when the dialog
    // was not accepted, the inner one is _answer. Both cases of "nothing" become one here.
    co_return answer.value_or(std::nullopt);
}
