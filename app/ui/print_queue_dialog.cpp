/*
 * Shows the local print outbox and the back office's print jobs in two tabs, with buttons to
 * preview, retry, delete, clear and pause. A database watch hands rows to _setJobs(), which
 * rebuilds the local list, while load() reads the settings and then the server jobs and renders
 * both results. User actions are coroutines started through _start(); the two retries hold _busy
 * while they run, and _applyEnabled() turns that flag into button states. The dialog can be
 * destroyed while a coroutine is suspended, so members are touched after a co_await only once a
 * QPointer has been checked.
 */
#include "print_queue_dialog.h"

#include "core/app_version.h"
#include "core/detached.h"
#include "core/outside_json.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "plain_label.h"
#include "printing/print_queue_actions.h"
#include "printing/print_queue_labels.h"
#include "printing/ticket_preview_html.h"
#include "printing/ticket_value_text.h"
#include "prompter.h"
#include "snack_bar_messenger.h"
#include "ticket_preview_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::milliseconds toastDuration{4000};
// Pixel width at which row titles are cut. It is a fixed number, so the cut does not follow the
// real width of the row.
constexpr int titleWidth = 430;

// Gets the text by rethrowing, because an exception_ptr cannot be inspected directly. The pointer
// must not be null; callers pass std::current_exception() from inside a catch block, where it is
// set.
QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"unknown error"_s;
    }
}

// Receipt breaks out of the switch to share the final return, which also covers a value outside
// the listed ones. There is no default case, so a compiler can warn when a new icon kind is not
// handled.
QString typeGlyph(const QString &type)
{
    switch (printQueueTypeIcon(type)) {
    case PrintQueueTypeIcon::Kitchen:
        return u"\u2668"_s;
    case PrintQueueTypeIcon::Summary:
        return u"\u03A3"_s;
    case PrintQueueTypeIcon::Receipt:
        break;
    }
    return u"\u2261"_s;
}

// The extra style is appended straight after the colour's semicolon, so it has to be made of
// complete declarations such as "font-size: 18pt;".
QLabel *toneLabel(const QString &text, PrintQueueTone tone, QWidget *parent, const QString &name,
                  const QString &extraStyle = {})
{
    QLabel *label = PlainLabel::create(text, parent, name);
    label->setStyleSheet(u"color: "_s + printQueueToneColor(tone) + u';' + extraStyle);
    return label;
}

// Draws the text in the tone's colour on a faint tint of the same colour: alpha 31 of 255 is about
// 12%. The channels are passed one by one because rgba() takes numbers, and the chained arg()
// calls fill %1 to %4 in order.
QLabel *badge(const QString &text, PrintQueueTone tone, QWidget *parent)
{
    const QColor colour(printQueueToneColor(tone));
    QLabel *label = PlainLabel::create(text, parent, u"rowStatus"_s);
    label->setStyleSheet(u"color: %1; background: rgba(%2, %3, %4, 31); font-size: 11pt;"
                         " font-weight: bold; padding: 2px 6px;"_s
                             .arg(colour.name())
                             .arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue()));
    return label;
}

// The icon comes from the parent's style, so the parent must not be null. The object name matters
// for row buttons, because _applyEnabled() finds them by it.
QToolButton *iconButton(QStyle::StandardPixmap icon, const QString &tooltip, QWidget *parent,
                        const QString &name)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolTip(tooltip);
    button->setMinimumSize(40, 40);
    return button;
}

// Measures with the label's own font, which is why the rows create an empty label first and set
// its text afterwards.
QString elided(const QLabel *label, const QString &text)
{
    return label->fontMetrics().elidedText(text, Qt::ElideRight, titleWidth);
}

// Empties a list made by scrollList() but keeps its last item, the stretch that new rows are
// inserted before. Two jobs give row, divider, row, divider and stretch: five items, of which four
// are removed.
void clearList(QWidget *list)
{
    auto *layout = static_cast<QVBoxLayout *>(list->layout());
    while (layout->count() > 1) {
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, so the old row is hidden now to keep it from
            // showing beside its replacement. Waiting also keeps a row alive while one of its own
            // buttons is still handling a click.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the item over to the caller. Deleting it frees the layout entry, not the
        // widget, which deleteLater() takes care of.
        delete item;
    }
}

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    line->setStyleSheet(u"background: #DDDDDD; border: none;"_s);
    return line;
}

// Returns the inner list that rows are added to and passes the scroll area back through the
// reference, since callers need both: one to fill, the other to place and hide. The list must keep
// its QVBoxLayout with the trailing stretch, because clearList() and the render methods cast to it
// and count on it.
QWidget *scrollList(QScrollArea *&scroll, QWidget *parent, const QString &name)
{
    scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget(scroll);
    list->setObjectName(name);
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    scroll->setWidget(list);
    return list;
}

} // namespace

// Creates the widgets and buttons before the watch starts and before the first render, because the
// render methods use them without null checks. A new widget used in rendering has to be created
// above that point too.
PrintQueueDialog::PrintQueueDialog(QWidget *anchor, PrintQueueDialogServices services,
                                   AppStrings strings)
    : OverlayDialog(anchor), _services(std::move(services)), _strings(std::move(strings))
{
    setObjectName(u"printQueueDialog"_s);
    // An unset version reader or preview function is filled in here, so load() and _previewJob()
    // can call them without testing. The server fetch gets no default; _loadServerJobs() handles
    // its absence.
    if (!_services.applicationVersion)
        _services.applicationVersion = [] { return platformApplicationVersion(); };
    if (!_services.previewTicket)
        _services.previewTicket = [](QWidget *context, QString html, AppStrings texts) {
            return showTicketPreviewDialog(context, std::move(html), std::move(texts));
        };

    setTitle(u"\u2399 "_s + _strings.printQueue());
    setPanelMaximumWidth(760);

    auto *content = new QWidget(panel());
    content->setObjectName(u"printQueueContent"_s);
    content->setMinimumSize(700, 560);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    _version = PlainLabel::create({}, content, u"printQueueVersion"_s);
    _version->setStyleSheet(u"font-size: 9pt; color: #666666;"_s);
    // Starts hidden, like the receipt line and the agent notice below, until _renderHeader() has a
    // value to show.
    _version->hide();
    column->addWidget(_version);

    _receiptLine = PlainLabel::create({}, content, u"printQueueReceiptLine"_s);
    _receiptLine->setStyleSheet(u"font-size: 9pt;"_s);
    _receiptLine->setWordWrap(true);
    _receiptLine->hide();
    column->addWidget(_receiptLine);

    _agentNotice = new QFrame(content);
    _agentNotice->setObjectName(u"printQueueAgentNotice"_s);
    // The selector names this one frame because QLabel is itself a QFrame; a bare QFrame rule
    // would also restyle the labels inside.
    _agentNotice->setStyleSheet(u"QFrame#printQueueAgentNotice { background: #E3F2FD; }"_s);
    auto *notice = new QHBoxLayout(_agentNotice);
    notice->addWidget(PlainLabel::create(u"\u24D8"_s, _agentNotice));
    QLabel *noticeText = PlainLabel::create(_strings.printQueueAgentNotice(), _agentNotice,
                                            u"printQueueAgentNoticeText"_s);
    noticeText->setWordWrap(true);
    notice->addWidget(noticeText, 1);
    _agentNotice->hide();
    column->addWidget(_agentNotice);

    auto *tabs = new QTabWidget(content);
    tabs->setObjectName(u"printQueueTabs"_s);
    _buildLocalTab(tabs);
    _buildServerTab(tabs);
    column->addWidget(tabs, 1);
    contentLayout()->addWidget(content, 1);

    _retryAllButton = addActionButton(_strings.printQueueRetryAll(), Buttons::Variant::Text,
                                      u"printQueueRetryAll"_s);
    _retryAllButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(_retryAllButton, &QPushButton::clicked, this, [this] { _start(_retryAll()); });
    _clearButton = addActionButton(_strings.printQueueClear(), Buttons::Variant::Text,
                                   u"printQueueClear"_s);
    _clearButton->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
    _clearButton->setStyleSheet(u"color: "_s + printQueueToneColor(PrintQueueTone::Error) + u';');
    connect(_clearButton, &QPushButton::clicked, this, [this] { _start(_clearQueue()); });
    addButton(_strings.close(), Buttons::Variant::Filled, Rejected, u"printQueueClose"_s);

    if (_services.database) {
        ZantoDatabase &db = *_services.database;
        const auto &table = db.printOutbox();
        // The watch callback holds a guarded pointer instead of this, so rows delivered after the
        // dialog is gone are dropped.
        QPointer<PrintQueueDialog> self(this);
        // Newest jobs come first, and the id settles the order of jobs created at the same moment,
        // so rows do not swap places between deliveries. The limit is applied after sorting and
        // therefore drops the oldest jobs.
        _watch = db.select(table)
                     .orderBy({table.createdAt.desc(), table.id.desc()})
                     .limit(watchedRows)
                     .watch(
                         [self](const std::vector<PrintOutboxData> &rows) {
                             if (self)
                                 self->_setJobs(rows);
                         },
                         [](const QString &error) {
                             qWarning().noquote() << "Print queue: the outbox cannot be read:" << error;
                         });
    }
    // The first render runs on the initial state, so texts and visibility are settled before
    // load() has read anything.
    _renderHeader();
    _renderLocal();
    _renderServer();
}

PrintQueueDialog::~PrintQueueDialog() = default;

void PrintQueueDialog::_buildLocalTab(QTabWidget *tabs)
{
    auto *tab = new QWidget(tabs);
    tab->setObjectName(u"printQueueLocalTab"_s);
    auto *column = new QVBoxLayout(tab);

    auto *counters = new QHBoxLayout;
    _pendingCount = toneLabel({}, PrintQueueTone::Primary, tab, u"printQueuePendingCount"_s);
    _failedCount = toneLabel({}, PrintQueueTone::Error, tab, u"printQueueFailedCount"_s);
    counters->addWidget(_pendingCount);
    counters->addSpacing(16);
    counters->addWidget(_failedCount);
    counters->addStretch(1);
    _pauseChip = Buttons::outlined({}, tab, u"printQueuePauseChip"_s);
    _pauseChip->setCheckable(true);
    _pauseChip->hide();
    // The chip shows the stored flag: a tap asks for the other value and the chip follows once it
    // is stored.
    connect(_pauseChip, &QPushButton::clicked, this, [this] {
        // Clicking a checkable button flips it before clicked is emitted, so this line puts the
        // stored state back. With _paused false, the click checks the chip, this unchecks it, and
        // _togglePaused(true) is started; if storing fails, the chip is already right.
        _pauseChip->setChecked(_paused);
        _start(_togglePaused(!_paused));
    });
    counters->addWidget(_pauseChip);
    column->addLayout(counters);

    _pausedBanner = new QFrame(tab);
    _pausedBanner->setObjectName(u"printQueuePausedBanner"_s);
    // The QLabel rule has no object name on purpose of reach: it colours both the pause sign and
    // the text inside the banner.
    _pausedBanner->setStyleSheet(
        u"QFrame#printQueuePausedBanner { background: #F9DEDC; } QLabel { color: #410E0B; }"_s);
    auto *banner = new QHBoxLayout(_pausedBanner);
    banner->addWidget(PlainLabel::create(u"\u23F8"_s, _pausedBanner));
    QLabel *bannerText = PlainLabel::create(
        _strings.printQueuePaused() + u" · "_s + _strings.printQueuePausedHint(), _pausedBanner,
        u"printQueuePausedText"_s);
    bannerText->setWordWrap(true);
    banner->addWidget(bannerText, 1);
    _pausedBanner->hide();
    column->addWidget(_pausedBanner);
    column->addWidget(divider(tab));

    // The empty notice and the scroll area take the same place in the column; _renderLocal() shows
    // one and hides the other.
    _localEmpty = PlainLabel::create(_strings.printQueueEmpty(), tab, u"printQueueEmpty"_s);
    _localEmpty->setAlignment(Qt::AlignCenter);
    column->addWidget(_localEmpty, 1);
    _localList = scrollList(_localScroll, tab, u"printQueueLocalList"_s);
    column->addWidget(_localScroll, 1);

    tabs->addTab(tab, _strings.printQueueLocalTab());
}

void PrintQueueDialog::_buildServerTab(QTabWidget *tabs)
{
    auto *tab = new QWidget(tabs);
    tab->setObjectName(u"printQueueServerTab"_s);
    auto *column = new QVBoxLayout(tab);

    auto *hintRow = new QHBoxLayout;
    QLabel *hint = PlainLabel::create(_strings.printQueueServerHint(), tab, u"printQueueServerHint"_s);
    hint->setStyleSheet(u"font-size: 9pt;"_s);
    hint->setWordWrap(true);
    hintRow->addWidget(hint, 1);
    // _renderServer() disables this button and changes its icon while a fetch is running, so a
    // click cannot start a second one.
    _serverRefresh = iconButton(QStyle::SP_BrowserReload, _strings.printQueueRefresh(), tab,
                                u"printQueueServerRefresh"_s);
    connect(_serverRefresh, &QToolButton::clicked, this, [this] { _start(_loadServerJobs()); });
    hintRow->addWidget(_serverRefresh);
    column->addLayout(hintRow);

    _serverCounters = new QWidget(tab);
    _serverCounters->setObjectName(u"printQueueServerCounters"_s);
    auto *counters = new QHBoxLayout(_serverCounters);
    counters->setContentsMargins(0, 0, 0, 0);
    _serverPendingCount = toneLabel({}, PrintQueueTone::Primary, _serverCounters,
                                    u"printQueueServerPendingCount"_s);
    _serverFailedCount = toneLabel({}, PrintQueueTone::Error, _serverCounters,
                                   u"printQueueServerFailedCount"_s);
    counters->addWidget(_serverPendingCount);
    counters->addSpacing(16);
    counters->addWidget(_serverFailedCount);
    counters->addStretch(1);
    column->addWidget(_serverCounters);
    column->addWidget(divider(tab));

    auto *progress = new QProgressBar(tab);
    progress->setObjectName(u"printQueueServerProgress"_s);
    // A range from 0 to 0 makes Qt show a moving busy bar, as the fetch reports no progress.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(160);
    _serverProgress = progress;
    column->addWidget(_serverProgress, 0, Qt::AlignCenter);
    // One label serves both the error and the "no jobs" text; _renderServer() picks between them.
    _serverMessage = PlainLabel::create({}, tab, u"printQueueServerMessage"_s);
    _serverMessage->setAlignment(Qt::AlignCenter);
    _serverMessage->setWordWrap(true);
    column->addWidget(_serverMessage, 1);
    _serverList = scrollList(_serverScroll, tab, u"printQueueServerList"_s);
    column->addWidget(_serverScroll, 1);

    tabs->addTab(tab, _strings.printQueueServerTab());
}

// Runs a coroutine that nobody awaits. An error arriving here is merely logged, so an action whose
// failure the user should see has to catch it and call _toast() itself.
void PrintQueueDialog::_start(QCoro::Task<> task)
{
    runDetached(std::move(task), [](const QString &error) {
        qWarning().noquote() << "Print queue:" << error;
    });
}

// Takes a full replacement, not a change set: the rows are copied, since they belong to the watch,
// and the local list is rebuilt from them.
void PrintQueueDialog::_setJobs(const std::vector<PrintOutboxData> &jobs)
{
    _jobs = jobs;
    _renderLocal();
}

// Can be called at any time. Until load() has set _loaded, the receipt line, the agent notice and
// the pause chip stay hidden; the version depends on its own optional, because it can be missing
// even after a successful load.
void PrintQueueDialog::_renderHeader()
{
    _version->setVisible(_applicationVersion.has_value());
    if (_applicationVersion)
        _version->setText(u"v"_s + *_applicationVersion);
    _receiptLine->setVisible(_loaded);
    if (_loaded)
        _receiptLine->setText(
            printQueueReceiptLine(_receiptPrintMode, _receiptsEnabled, _receiptPrinter, _strings));
    _agentNotice->setVisible(_loaded && _receiptPrintMode == u"agent");
    _pauseChip->setVisible(_loaded);
    _pauseChip->setChecked(_paused);
    Buttons::setPlainText(_pauseChip,
                          _paused ? _strings.printQueueResume() : _strings.printQueueSuspend());
    _pausedBanner->setVisible(_paused);
}

// Recounts and rebuilds the whole list from _jobs. A job being printed counts as pending: one
// "pending", one "printing" and one "failed" job give 2 and 1. Other statuses are left out of both
// counters but still get a row.
void PrintQueueDialog::_renderLocal()
{
    qint64 pending = 0;
    qint64 failed = 0;
    for (const PrintOutboxData &job : _jobs) {
        if (job.status == u"pending" || job.status == u"printing")
            ++pending;
        else if (job.status == u"failed")
            ++failed;
    }
    _pendingCount->setText(printQueueCounterText(_strings.printQueuePending(), pending));
    _failedCount->setText(printQueueCounterText(_strings.printQueueFailed(), failed));

    clearList(_localList);
    auto *layout = static_cast<QVBoxLayout *>(_localList->layout());
    for (const PrintOutboxData &job : _jobs) {
        // Index count() - 1 is the place just before the stretch. The first job goes in at 0 and
        // its divider at 1, the next job at 2, so the order of _jobs is kept.
        layout->insertWidget(layout->count() - 1, _localRow(job));
        layout->insertWidget(layout->count() - 1, divider(_localList));
    }
    _localEmpty->setVisible(_jobs.empty());
    _localScroll->setVisible(!_jobs.empty());
    // New buttons start enabled, so the busy state has to be applied again after a rebuild.
    // Without this, rows arriving during a retry would bring clickable buttons with them.
    _applyEnabled();
}

QWidget *PrintQueueDialog::_localRow(const PrintOutboxData &job)
{
    auto *row = new QWidget(_localList);
    row->setObjectName(u"printQueueRow_"_s + QString::number(job.id));
    // The status is kept on the widget so that _applyEnabled() can decide about the retry button
    // without looking the job up again.
    row->setProperty("status", job.status);
    const PrintQueueTone tone = printQueueLocalTone(job.status);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 2, 4, 2);
    line->addWidget(toneLabel(typeGlyph(job.type), tone, row, u"rowIcon"_s, u"font-size: 18pt;"_s));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleLine = new QHBoxLayout;
    QString title = printQueueTypeLabel(job.type, _strings);
    const QString reference = printQueueReference(job.payloadJson);
    if (!reference.isEmpty())
        title += u" · "_s + reference;
    QLabel *titleLabel = PlainLabel::create({}, row, u"rowTitle"_s);
    titleLabel->setText(elided(titleLabel, title));
    // The tooltip carries the full title, as the visible one may be cut.
    titleLabel->setToolTip(title);
    titleLine->addWidget(titleLabel, 1);
    titleLine->addWidget(badge(printQueueStatusLabel(job.status, _strings), tone, row));
    texts->addLayout(titleLine);
    texts->addWidget(PlainLabel::create(
        _strings.printQueueQueuedAt() + u' ' + printQueueFormatDate(job.createdAt) + u" · "_s
            + _strings.printQueueAttempts() + u" : "_s + QString::number(job.attempts)
            + printQueueCopyLabel(job.type, job.payloadJson),
        row, u"rowSubtitle"_s));
    // An error made of nothing but whitespace counts as no error and adds no line.
    if (job.lastError && !job.lastError->trimmed().isEmpty())
        texts->addWidget(toneLabel(*job.lastError, PrintQueueTone::Error, row, u"rowError"_s,
                                   u"font-size: 12pt;"_s));
    line->addLayout(texts, 1);

    // The id and payload are copied for the button handlers, because job refers to an element of
    // _jobs, which the next _setJobs() call replaces.
    const qint64 id = job.id;
    const QString payload = job.payloadJson;
    QToolButton *preview = iconButton(QStyle::SP_FileDialogContentsView,
                                      _strings.printQueuePreview(), row, u"rowPreview"_s);
    connect(preview, &QToolButton::clicked, this, [this, id, payload] { _start(_previewJob(id, payload)); });
    QToolButton *retry = iconButton(QStyle::SP_BrowserReload, _strings.printQueueRetry(), row,
                                    u"rowRetry"_s);
    connect(retry, &QToolButton::clicked, this, [this, id] { _start(_retryJob(id)); });
    QToolButton *remove = iconButton(QStyle::SP_TrashIcon, _strings.printQueueDelete(), row,
                                     u"rowDelete"_s);
    connect(remove, &QToolButton::clicked, this, [this, id] { _start(_deleteJob(id)); });
    line->addWidget(preview);
    line->addWidget(retry);
    line->addWidget(remove);
    return row;
}

// Rows win over everything else: as long as _serverJobs has entries the list stays visible, even
// during a reload. With no entries, the busy bar shows while loading and the message shows
// otherwise.
void PrintQueueDialog::_renderServer()
{
    _serverRefresh->setEnabled(!_serverLoading);
    _serverRefresh->setIcon(style()->standardIcon(_serverLoading ? QStyle::SP_BrowserStop
                                                                 : QStyle::SP_BrowserReload));
    // The counters stay hidden until the server has sent a counts object with something in it.
    const bool showCounters = _serverCounts.is_object() && !_serverCounts.empty();
    _serverCounters->setVisible(showCounters);
    _serverPendingCount->setText(printQueueCounterText(
        _strings.printQueuePending(), printQueueServerCount(_serverCounts, "pending")));
    _serverFailedCount->setText(printQueueCounterText(
        _strings.printQueueFailed(), printQueueServerCount(_serverCounts, "failed")));

    clearList(_serverList);
    auto *layout = static_cast<QVBoxLayout *>(_serverList->layout());
    // The position is used to name the row; it identifies a place in the list, not a job, and may
    // mean another job after a reload.
    for (int i = 0; i < int(_serverJobs.size()); ++i) {
        layout->insertWidget(layout->count() - 1, _serverRow(_serverJobs[size_t(i)], i));
        layout->insertWidget(layout->count() - 1, divider(_serverList));
    }
    const bool empty = _serverJobs.empty();
    _serverProgress->setVisible(empty && _serverLoading);
    _serverMessage->setVisible(empty && !_serverLoading);
    // An error text takes precedence over the "no jobs" text. _loadServerJobs() resets it at the
    // start of a fetch, so an old error does not outlast a new attempt.
    _serverMessage->setText(_serverError.value_or(_strings.printQueueServerEmpty()));
    _serverScroll->setVisible(!empty);
}

// Server rows are for reading and have no action buttons. Their fields are read as trimmed text,
// and empty ones are left out of the row.
QWidget *PrintQueueDialog::_serverRow(const Json &job, int index)
{
    auto *row = new QWidget(_serverList);
    row->setObjectName(u"printQueueServerRow_"_s + QString::number(index));
    const QString status = ticketTrimmedText(job, "status");
    const QString type = ticketTrimmedText(job, "type");
    // An empty status takes the tone of a pending job.
    const PrintQueueTone tone = printQueueServerTone(status.isEmpty() ? u"pending"_s : status);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 2, 4, 2);
    line->addWidget(toneLabel(typeGlyph(type), tone, row, u"rowIcon"_s, u"font-size: 18pt;"_s));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *titleLine = new QHBoxLayout;
    QString title = printQueueTypeLabel(type, _strings);
    // The list order is the display order, and an empty value leaves no stray separator. Reference
    // "A12" with printer "Bar" adds " · A12 · Bar"; without the reference it adds " · Bar".
    for (const char *key : {"reference", "printer"}) {
        const QString value = ticketTrimmedText(job, key);
        if (!value.isEmpty())
            title += u" · "_s + value;
    }
    QLabel *titleLabel = PlainLabel::create({}, row, u"rowTitle"_s);
    titleLabel->setText(elided(titleLabel, title));
    titleLabel->setToolTip(title);
    titleLine->addWidget(titleLabel, 1);
    titleLine->addWidget(badge(printQueueStatusLabel(status, _strings), tone, row));
    texts->addLayout(titleLine);
    // A date that cannot be parsed leaves the row without its subtitle; the rest is still shown.
    if (const auto created = printQueueParseServerDate(ticketTrimmedText(job, "created_at")))
        texts->addWidget(PlainLabel::create(
            _strings.printQueueQueuedAt() + u' ' + printQueueFormatDate(*created), row,
            u"rowSubtitle"_s));
    const QString error = ticketTrimmedText(job, "error");
    if (!error.isEmpty())
        texts->addWidget(toneLabel(error, PrintQueueTone::Error, row, u"rowError"_s,
                                   u"font-size: 12pt;"_s));
    line->addLayout(texts, 1);
    return row;
}

// Turns _busy into button states and has to be called after each change of that flag, as well as
// after the local rows are rebuilt.
void PrintQueueDialog::_applyEnabled()
{
    _retryAllButton->setEnabled(!_busy);
    _clearButton->setEnabled(!_busy);
    _pauseChip->setEnabled(!_busy);
    // The list's direct children are rows and dividers. A divider has no buttons, so the lookups
    // below return null for it and are skipped.
    for (QWidget *row : _localList->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString status = row->property("status").toString();
        if (auto *button = row->findChild<QToolButton *>(u"rowPreview"_s))
            button->setEnabled(!_busy);
        // A job that is being printed cannot be retried, even when the dialog is idle.
        if (auto *button = row->findChild<QToolButton *>(u"rowRetry"_s))
            button->setEnabled(!_busy && status != u"printing");
        if (auto *button = row->findChild<QToolButton *>(u"rowDelete"_s))
            button->setEnabled(!_busy);
    }
}

// An action can finish after the dialog was closed but before it is destroyed, so a message is
// dropped unless the dialog is open.
void PrintQueueDialog::_toast(const QString &message)
{
    if (!isOpen())
        return;
    showDismissibleSnackBar(SnackBarMessenger::of(this), _strings.close(), message, std::nullopt,
                            toastDuration);
}

// Reads the settings one after another into locals and copies them to the members once the last
// read has succeeded, so the header does not show a mix of old and new values. If one read throws,
// _loaded is not set here, and the server jobs are still fetched.
QCoro::Task<> PrintQueueDialog::load()
{
    QPointer<PrintQueueDialog> self(this);
    PrintQueueActions *actions = _services.actions;
    SettingsRepository *settings = _services.settings;
    // Copied because it is called after several co_awaits, when the dialog and its _services may
    // be gone.
    const auto version = _services.applicationVersion;
    try {
        if (actions && settings) {
            auto readingPaused = actions->printPaused();
            const bool paused = co_await std::move(readingPaused);
            auto readingMode = settings->receiptPrintMode();
            const QString mode = co_await std::move(readingMode);
            auto readingEnabled = settings->receiptPrintingEnabled();
            const bool enabled = co_await std::move(readingEnabled);
            auto readingPrinter = actions->effectivePrinter();
            const Json printer = co_await std::move(readingPrinter);
            std::optional<QString> appVersion;
            // The version is optional: if reading it throws, the header does without it and the
            // other settings are still applied.
            try {
                appVersion = version();
            } catch (...) {
            }
            // Comes after the last co_await of this block and before the first write to a member;
            // a read added later belongs above it.
            if (!self)
                co_return;
            _paused = paused;
            _receiptPrintMode = mode;
            _receiptsEnabled = enabled;
            // Anything but an object is replaced by an empty one, so the receipt line is built
            // from an object in either case.
            _receiptPrinter = printer.is_object() ? printer : Json::object();
            _applicationVersion = appVersion;
            _loaded = true;
            _renderHeader();
        }
    } catch (...) {
        qWarning().noquote() << "Print queue: the settings cannot be read:"
                             << describe(std::current_exception());
    }
    if (self) {
        auto loading = self->_loadServerJobs();
        co_await std::move(loading);
    }
}

// Marks the tab as loading, fetches, checks the answer and renders again. Both load() and the
// refresh button come through here.
QCoro::Task<> PrintQueueDialog::_loadServerJobs()
{
    QPointer<PrintQueueDialog> self(this);
    _serverLoading = true;
    _serverError.reset();
    // Rendered before the first co_await, so the busy state is visible while the request is still
    // running.
    _renderServer();
    // A local copy keeps the function alive while its task is suspended; the member would be
    // destroyed along with the dialog.
    const auto fetch = _services.serverJobs;
    std::optional<Json> answer;
    try {
        // With no fetch function set, this throws into the handler below, so the tab ends in the
        // same error state as after a failed request.
        if (!fetch)
            throw std::runtime_error("no back office");
        auto fetching = fetch();
        answer = co_await std::move(fetching);
    } catch (...) {
        qWarning().noquote() << "Print queue: the server jobs cannot be read:"
                             << describe(std::current_exception());
    }
    if (!self)
        co_return;
    // Missing keys are accepted but wrong types are not: {} is readable and gives no jobs and no
    // counts, while {"jobs": 5} is refused. After an exception answer is still empty, which also
    // makes it unreadable.
    const bool readable = answer && answer->is_object()
        && (!answer->contains("jobs") || (*answer)["jobs"].is_array())
        && (!answer->contains("counts") || (*answer)["counts"].is_object());
    _serverLoading = false;
    // An unreadable answer sets the error and leaves the jobs and counts of the last good answer
    // in place.
    if (!readable) {
        _serverError = _strings.printQueueServerError();
    } else {
        _serverJobs.clear();
        if (answer->contains("jobs"))
            for (const Json &job : (*answer)["jobs"])
                if (job.is_object())
                    _serverJobs.push_back(job);
        _serverCounts = answer->contains("counts") ? (*answer)["counts"] : Json::object();
    }
    _renderServer();
}

// Sets _busy before the first co_await, so a second click returns at the check above it. Errors
// are caught, so the code that clears the flag is also reached after a failure.
QCoro::Task<> PrintQueueDialog::_retryAll()
{
    if (_busy || !_services.actions)
        co_return;
    QPointer<PrintQueueDialog> self(this);
    PrintQueueActions *actions = _services.actions;
    _busy = true;
    _applyEnabled();
    // Stays empty when the retry throws, which keeps a failure apart from a run that printed
    // nothing: 0 is reported as a count, an empty value as a failed action.
    std::optional<int> printed;
    try {
        auto retrying = actions->retryAll();
        printed = co_await std::move(retrying);
    } catch (...) {
        qWarning().noquote() << "Print queue: retry all failed:" << describe(std::current_exception());
    }
    if (!self)
        co_return;
    _busy = false;
    _applyEnabled();
    _toast(printed ? QString::number(*printed) + u' ' + _strings.printQueuePrinted()
                   : _strings.actionFailed());
}

// The lambda captures the actions pointer, not the dialog, and _confirmThen() returns before
// calling it when there are no actions. Nothing is rendered here; the list changes when the watch
// delivers new rows.
QCoro::Task<> PrintQueueDialog::_clearQueue()
{
    PrintQueueActions *actions = _services.actions;
    auto confirming = _confirmThen(_strings.printQueueClear(), _strings.printQueueClearConfirm(),
                                   [actions] { return actions->clearQueue(); });
    co_await std::move(confirming);
}

// Asks before a destructive action, then runs it; a failure is shown as a notice.
QCoro::Task<> PrintQueueDialog::_confirmThen(QString title, QString question,
                                             std::function<QCoro::Task<>()> action)
{
    if (_busy || !_services.actions || !_services.prompter)
        co_return;
    QPointer<PrintQueueDialog> self(this);
    ConfirmRequest request{title, question, title, _strings.cancel(), true, true};
    auto asking = _services.prompter->confirm(request);
    const bool confirmed = co_await std::move(asking);
    // The question may stay open for long, so the dialog is checked again. If it has gone in the
    // meantime, the action is dropped even when the answer was yes.
    if (!self || !confirmed)
        co_return;
    try {
        // The action was taken by value, so it lives in this coroutine's frame until its task has
        // finished; a reference to the caller's lambda could dangle.
        auto acting = action();
        co_await std::move(acting);
    } catch (...) {
        if (self)
            _toast(_strings.actionFailed());
    }
}

// Stores the new value first and updates _paused afterwards, so a failed write leaves the chip and
// the banner at the old state and the user gets a notice.
QCoro::Task<> PrintQueueDialog::_togglePaused(bool paused)
{
    if (_busy || !_services.actions)
        co_return;
    QPointer<PrintQueueDialog> self(this);
    PrintQueueActions *actions = _services.actions;
    try {
        auto storing = actions->setPrintPaused(paused);
        co_await std::move(storing);
    } catch (...) {
        if (self)
            _toast(_strings.actionFailed());
        co_return;
    }
    if (!self)
        co_return;
    _paused = paused;
    _renderHeader();
}

// Follows the same _busy steps as _retryAll(). It also serves the print choice of the preview.
QCoro::Task<> PrintQueueDialog::_retryJob(qint64 id)
{
    if (_busy || !_services.actions)
        co_return;
    QPointer<PrintQueueDialog> self(this);
    PrintQueueActions *actions = _services.actions;
    _busy = true;
    _applyEnabled();
    // Starts as false, so an exception and a retry that reports no success end in the same failure
    // message.
    bool printed = false;
    try {
        auto retrying = actions->retryJob(id);
        printed = co_await std::move(retrying);
    } catch (...) {
        qWarning().noquote() << "Print queue: retry failed:" << describe(std::current_exception());
    }
    if (!self)
        co_return;
    _busy = false;
    _applyEnabled();
    _toast(printed ? _strings.printSent() : _strings.printFailed());
}

// The id is captured by value because the row and its job may have been replaced by the time the
// user confirms.
QCoro::Task<> PrintQueueDialog::_deleteJob(qint64 id)
{
    PrintQueueActions *actions = _services.actions;
    auto confirming = _confirmThen(_strings.printQueueDelete(), _strings.printQueueDeleteConfirm(),
                                   [actions, id] { return actions->deleteJob(id); });
    co_await std::move(confirming);
}

// Takes the payload by value, so it outlives the row that started the preview. This method does
// not set _busy itself: _retryJob() returns at once when the flag is set, so holding it here until
// the end would block printing from the preview.
QCoro::Task<> PrintQueueDialog::_previewJob(qint64 id, QString payloadJson)
{
    if (_busy)
        co_return;
    QPointer<PrintQueueDialog> self(this);
    const Json payload = parseOutsideJson(payloadJson);
    // The ticket is built from an object, so any other payload ends here with a notice and no
    // preview.
    if (!payload.is_object()) {
        _toast(_strings.actionFailed());
        co_return;
    }
    bool print = false;
    try {
        const QString html = ticketPreviewHtml(
            payload, TicketPreviewLabels{_strings.delivery(), _strings.pickupOnSite(),
                                         _strings.customerName(), _strings.customerPhone(),
                                         _strings.deliveryAddress()});
        const auto preview = _services.previewTicket;
        auto previewing = preview(this, html, _strings);
        print = co_await std::move(previewing);
    } catch (...) {
        qWarning().noquote() << "Print queue: the preview failed:" << describe(std::current_exception());
        co_return;
    }
    // Choosing to print runs the job through the normal retry, which brings the busy state and the
    // result message with it.
    if (self && print) {
        auto retrying = self->_retryJob(id);
        co_await std::move(retrying);
    }
}

// Does nothing when there is no context widget. Otherwise the caller waits for the overlay and not
// for the reads, which run detached beside it.
QCoro::Task<> showPrintQueueDialog(QWidget *context, PrintQueueDialogServices services,
                                   AppStrings strings)
{
    if (!context)
        co_return;
    auto *dialog = new PrintQueueDialog(context, std::move(services), std::move(strings));
    QPointer<PrintQueueDialog> guard(dialog);
    // The reads start after the first frame, so the dialog shows at once.
    QTimer::singleShot(0, dialog, [guard] {
        if (guard)
            runDetached(guard->load(), [](const QString &error) {
                qWarning().noquote() << "Print queue:" << error;
            });
    });
    auto showing = showOverlay(dialog);
    co_await std::move(showing);
}
