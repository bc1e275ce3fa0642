/*
 * Shows the controller's back office jobs in widgets that are built once and afterwards only
 * updated. The constructor lays everything out, subscribes to serverChanged and renders the
 * present state; the refresh button only starts a load. Everything displayed is read back from the
 * controller in _render, which rebuilds the rows when the jobs differ from the copy it last
 * showed.
 */
#include "ui/printing/print_queue_server_tab.h"

#include "ui/kit/divider.h"
#include "ui/kit/plain_label.h"
#include "ui/printing/print_queue_controller.h"
#include "ui/printing/print_queue_look.h"
#include "ui/printing/print_queue_rows.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The controller is kept by reference and must outlive the tab. No load is started here.
PrintQueueServerTab::PrintQueueServerTab(PrintQueueController &controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    setObjectName(u"printQueueServerTab"_s);
    const AppStrings &strings = _controller.strings();
    auto *column = new QVBoxLayout(this);

    auto *hintRow = new QHBoxLayout;
    QLabel *hint = PlainLabel::create(strings.printQueueServerHint(), this, u"printQueueServerHint"_s);
    Theme::setTextRole(hint, Theme::TextRole::Detail);
    hint->setWordWrap(true);
    hintRow->addWidget(hint, 1);
    _refresh = iconButton(Icon::Refresh, strings.printQueueRefresh(), this, u"printQueueServerRefresh"_s,
                          Theme::primary());
    connect(_refresh, &QToolButton::clicked, this,
            [this] { PrintQueueController::start(_controller.loadServerJobs()); });
    hintRow->addWidget(_refresh);
    column->addLayout(hintRow);

    _counters = new QWidget(this);
    _counters->setObjectName(u"printQueueServerCounters"_s);
    // The two count labels come back through the out pointers, which must be set before the first
    // _render writes to them.
    QHBoxLayout *counters = printQueueCounters(_counters, u"printQueueServer"_s, &_pendingCount, &_failedCount);
    counters->setContentsMargins(0, 0, 0, 0);
    _counters->setLayout(counters);
    column->addWidget(_counters);
    column->addWidget(makeDivider(this));

    auto *progress = new QProgressBar(this);
    progress->setObjectName(u"printQueueServerProgress"_s);
    // An empty range, 0 to 0, makes Qt show a busy bar without a percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(160);
    _progress = progress;
    column->addWidget(_progress, 0, Qt::AlignCenter);
    _message = PlainLabel::create({}, this, u"printQueueServerMessage"_s);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    column->addWidget(_message, 1);
    _list = printQueueScrollList(_scroll, this, u"printQueueServerList"_s);
    column->addWidget(_scroll, 1);

    connect(&_controller, &PrintQueueController::serverChanged, this, &PrintQueueServerTab::_render);
    // Must stay last, as it touches every widget made above.
    _render();
}

PrintQueueServerTab::~PrintQueueServerTab() = default;

void PrintQueueServerTab::_render()
{
    const AppStrings &strings = _controller.strings();
    const bool loading = _controller.isServerLoading();
    const Json &counts = _controller.serverCounts();
    _refresh->setEnabled(!loading);
    _refresh->setIcon(iconFor(loading ? Icon::HourglassEmpty : Icon::Refresh, Theme::primary()));
    _counters->setVisible(counts.is_object() && !counts.empty());
    _pendingCount->setText(printQueueCounterText(strings.printQueuePending(), printQueueServerCount(counts, "pending")));
    _failedCount->setText(printQueueCounterText(strings.printQueueFailed(), printQueueServerCount(counts, "failed")));

    const std::vector<Json> &jobs = _controller.serverJobs();
    // The list changes only with a new answer, fetched on demand: it is then made again whole.
    if (jobs != _shown) {
        // This copy is what the next call compares with, so a change of loading state alone leaves
        // the rows in place.
        _shown = jobs;
        auto *layout = static_cast<QVBoxLayout *>(_list->layout());
        // The last item is the final stretch, which has to stay for the insertions below.
        while (layout->count() > 1) {
            QLayoutItem *item = layout->takeAt(0);
            if (QWidget *widget = item->widget()) {
                // deleteLater waits for the event loop; hiding keeps the old row from being seen
                // over the new ones until then.
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        for (int i = 0; i < int(jobs.size()); ++i) {
            // count() - 1 is the stretch's place: from an empty list the first row goes in at 0
            // and its divider at 1, pushing the stretch to 2.
            layout->insertWidget(layout->count() - 1, makePrintQueueServerRow(jobs[size_t(i)], i, strings, _list));
            layout->insertWidget(layout->count() - 1, makeDivider(_list));
        }
    }
    // With jobs present the list stays visible even during a reload; progress and message share
    // the empty case, so exactly one of the three shows.
    const bool empty = jobs.empty();
    _progress->setVisible(empty && loading);
    _message->setVisible(empty && !loading);
    _message->setText(_controller.serverError().value_or(strings.printQueueServerEmpty()));
    _scroll->setVisible(!empty);
}
