/*
 * Shows the terminal's own outbox and keeps its widgets in step with the controller. Three slots
 * do the work: one for the pause state, one for the list of jobs and one for which buttons can be
 * pressed. A new list is compared with the rows already on screen, so unchanged jobs keep their
 * widgets and only new or changed ones are built. Taps go back to the controller as detached
 * tasks, and their results return through its signals.
 */
#include "ui/printing/print_queue_local_tab.h"

#include "ui/kit/buttons.h"
#include "ui/kit/divider.h"
#include "ui/kit/plain_label.h"
#include "ui/printing/print_queue_controller.h"
#include "ui/printing/print_queue_look.h"
#include "ui/printing/print_queue_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

PrintQueueLocalTab::PrintQueueLocalTab(PrintQueueController &controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    setObjectName(u"printQueueLocalTab"_s);
    const AppStrings &strings = _controller.strings();
    auto *column = new QVBoxLayout(this);

    // The call also fills the two counter labels, which _renderJobs() uses without a null check.
    QHBoxLayout *counters = printQueueCounters(this, u"printQueue"_s, &_pendingCount, &_failedCount);
    _pauseChip = Buttons::outlined({}, this, u"printQueuePauseChip"_s);
    _pauseChip->setCheckable(true);
    _pauseChip->hide();
    // The chip shows the stored flag: a tap asks for the other value and the chip follows once it
    // is stored.
    connect(_pauseChip, &QPushButton::clicked, this, [this] {
        // A checkable button flips itself before clicked is sent, so that flip is undone first.
        // With printing active, a tap puts the chip back to unchecked and asks for paused = true;
        // headerChanged checks it once that is stored.
        _pauseChip->setChecked(_controller.isPaused());
        PrintQueueController::start(_controller.setPaused(!_controller.isPaused()));
    });
    counters->addWidget(_pauseChip);
    column->addLayout(counters);

    _pausedBanner = new QFrame(this);
    _pausedBanner->setObjectName(u"printQueuePausedBanner"_s);
    // The background is tied to this frame's name, since the labels inside are QFrames too; the
    // second rule colours their text.
    _pausedBanner->setStyleSheet(
        u"QFrame#printQueuePausedBanner { background: #F9DEDC; } QLabel { color: #410E0B; }"_s);
    auto *banner = new QHBoxLayout(_pausedBanner);
    banner->addWidget(printQueueNoticeIcon(Icon::Pause, QColor(0x41, 0x0E, 0x0B), _pausedBanner));
    QLabel *bannerText = PlainLabel::create(strings.printQueuePaused() + u" · "_s + strings.printQueuePausedHint(),
                                            _pausedBanner, u"printQueuePausedText"_s);
    bannerText->setWordWrap(true);
    banner->addWidget(bannerText, 1);
    _pausedBanner->hide();
    column->addWidget(_pausedBanner);
    column->addWidget(makeDivider(this));

    _empty = PlainLabel::create(strings.printQueueEmpty(), this, u"printQueueEmpty"_s);
    _empty->setAlignment(Qt::AlignCenter);
    // This label and the scroll area share the same place with equal stretch, and _renderJobs()
    // shows exactly one of them.
    column->addWidget(_empty, 1);
    _list = printQueueScrollList(_scroll, this, u"printQueueLocalList"_s);
    column->addWidget(_scroll, 1);

    connect(&_controller, &PrintQueueController::headerChanged, this, &PrintQueueLocalTab::_renderHeader);
    connect(&_controller, &PrintQueueController::localJobsChanged, this, &PrintQueueLocalTab::_renderJobs);
    connect(&_controller, &PrintQueueController::busyChanged, this, &PrintQueueLocalTab::_applyEnabled);
    // The signals report only later changes, so the state the controller already has is drawn
    // here. Both calls need the widgets created above.
    _renderHeader();
    _renderJobs();
}

PrintQueueLocalTab::~PrintQueueLocalTab() = default;

void PrintQueueLocalTab::_renderHeader()
{
    const bool paused = _controller.isPaused();
    const AppStrings &strings = _controller.strings();
    _pauseChip->setVisible(_controller.isLoaded());
    // setChecked() doesn't emit clicked, so following the stored flag can't start another
    // setPaused().
    _pauseChip->setChecked(paused);
    Buttons::setPlainText(_pauseChip, paused ? strings.printQueueResume() : strings.printQueueSuspend());
    _pausedBanner->setVisible(paused);
}

PrintQueueLocalTab::Row PrintQueueLocalTab::_makeRow(const PrintOutboxData &job)
{
    const PrintQueueLocalRow made = makePrintQueueLocalRow(job, _controller.strings(), _list);
    // The order must match the fields of Row. The last three have the same type, so a swap would
    // compile and wire the wrong buttons.
    Row row{job, made.row, makeDivider(_list), made.preview, made.retry, made.remove};
    // The id and payload are copied for the lambdas because job refers into the controller's list,
    // which the next delivery replaces.
    const qint64 id = job.id;
    const QString payload = job.payloadJson;
    connect(made.preview, &QToolButton::clicked, this,
            [this, id, payload] { PrintQueueController::start(_controller.previewJob(id, payload)); });
    connect(made.retry, &QToolButton::clicked, this,
            [this, id] { PrintQueueController::start(_controller.retryJob(id)); });
    connect(made.remove, &QToolButton::clicked, this,
            [this, id] { PrintQueueController::start(_controller.deleteJob(id)); });
    return row;
}

void PrintQueueLocalTab::_renderJobs()
{
    const AppStrings &strings = _controller.strings();
    _pendingCount->setText(printQueueCounterText(strings.printQueuePending(), _controller.pendingCount()));
    _failedCount->setText(printQueueCounterText(strings.printQueueFailed(), _controller.failedCount()));

    const std::vector<PrintOutboxData> &jobs = _controller.localJobs();
    // Rows still valid move from _rows to kept, and what stays in _rows is outdated. With rows 1
    // and 2 on screen and a new list of 2 and 3, row 2 moves over, 3 is built and 1 is left to be
    // removed. This relies on each id occurring once in the list.
    QHash<qint64, Row> kept;
    kept.reserve(qsizetype(jobs.size()));
    for (const PrintOutboxData &job : jobs) {
        const auto found = _rows.constFind(job.id);
        // The id alone isn't enough: a job that went from pending to printing keeps its id but
        // needs a new row.
        if (found != _rows.constEnd() && found->job == job) {
            // The insert must come before the remove, which invalidates the iterator found.
            kept.insert(job.id, *found);
            _rows.remove(job.id);
            continue;
        }
        kept.insert(job.id, _makeRow(job));
    }
    // What is left went away or changed: its widgets go.
    auto *layout = static_cast<QVBoxLayout *>(_list->layout());
    for (const Row &gone : std::as_const(_rows)) {
        for (QWidget *widget : {gone.row, gone.divider}) {
            layout->removeWidget(widget);
            widget->hide();
            // Deletion waits for the event loop, since a button in this row may still be
            // delivering its click. Hiding it first keeps the old row from showing until then.
            widget->deleteLater();
        }
    }
    _rows = std::move(kept);

    // Only rows out of place move; the stretch stays last.
    int index = 0;
    // Each job takes two slots, row then divider, so the third job sits at 4 and 5. If job 3
    // appears ahead of 1 and 2, its two widgets are inserted at 0 and 1, which pushes the others
    // into their right places without touching them.
    for (const PrintOutboxData &job : jobs) {
        const Row &row = _rows[job.id];
        for (QWidget *widget : {row.row, row.divider}) {
            QLayoutItem *item = layout->itemAt(index);
            // The closing stretch has no widget, so it never matches, and a new last row is
            // inserted before it.
            if (!item || item->widget() != widget) {
                layout->removeWidget(widget);
                layout->insertWidget(index, widget);
            }
            ++index;
        }
    }
    _empty->setVisible(jobs.empty());
    _scroll->setVisible(!jobs.empty());
    // Newly built rows haven't seen the current busy state, so it is applied after every rebuild.
    _applyEnabled();
}

void PrintQueueLocalTab::_applyEnabled()
{
    const bool busy = _controller.isBusy();
    _pauseChip->setEnabled(!busy);
    for (const Row &row : std::as_const(_rows)) {
        row.preview->setEnabled(!busy);
        // Retry also depends on the job's status: when nothing is busy, a row in printing keeps
        // this button off while preview and delete are on.
        row.retry->setEnabled(_controller.canRetry(row.job));
        row.remove->setEnabled(!busy);
    }
}
