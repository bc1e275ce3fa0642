#include "ui/printing/print_queue_dialog.h"

#include "core/app_version.h"
#include "core/detached.h"
#include "core/errors.h"
#include "core/outside_json.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "printing/print_queue_actions.h"
#include "printing/print_queue_labels.h"
#include "printing/ticket_preview_html.h"
#include "printing/ticket_value_text.h"
#include "ui/kit/divider.h"
#include "ui/kit/icons.h"
#include "ui/kit/plain_label.h"
#include "ui/kit/prompter.h"
#include "ui/kit/snack_bar_messenger.h"
#include "ui/kit/theme.h"
#include "ui/printing/ticket_preview_dialog.h"
#include "ui/widgets/fitted_scroll_area.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

constexpr std::chrono::milliseconds toastDuration{4000};
constexpr int rowIconSize = 24;

// The dialog's content is 700 by 560 where the screen allows; on a narrower screen (a portrait
// till is 768 px wide) it takes the width there is rather than running off the edge.
class SizedContent final : public QWidget
{
public:
    explicit SizedContent(QWidget *parent) : QWidget(parent) { setMinimumHeight(560); }
    // At least 560 high; taller when the jobs need it (Arabic lines are taller), up to what the
    // window gives, where the lists scroll.
    QSize sizeHint() const override { return {700, std::max(560, QWidget::sizeHint().height())}; }
    QSize minimumSizeHint() const override { return {320, 560}; }
};

Theme::Tone themeTone(PrintQueueTone tone)
{
    switch (tone) {
    case PrintQueueTone::Error:
        return Theme::Tone::Error;
    case PrintQueueTone::Primary:
        return Theme::Tone::Primary;
    case PrintQueueTone::Done:
        return Theme::Tone::Success;
    case PrintQueueTone::Waiting:
        break;
    }
    return Theme::Tone::Warning;
}

// The status colour as it reads on the page: the stated hue, darkened when it would not reach
// the contrast text needs.
QColor toneColour(PrintQueueTone tone)
{
    if (tone == PrintQueueTone::Primary)
        return Theme::primary();
    return Theme::readableOn(QColor(printQueueToneColor(tone)), Theme::surface());
}

Icon typeIcon(const QString &type)
{
    switch (printQueueTypeIcon(type)) {
    case PrintQueueTypeIcon::Kitchen:
        return Icon::Kitchen;
    case PrintQueueTypeIcon::Summary:
        return Icon::Summarize;
    case PrintQueueTypeIcon::Receipt:
        break;
    }
    return Icon::Receipt;
}

QLabel *typeIconLabel(const QString &type, PrintQueueTone tone, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(u"rowIcon"_s);
    label->setFixedSize(rowIconSize + 8, rowIconSize + 8);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(Icons::pixmap(typeIcon(type), toneColour(tone), rowIconSize,
                                   parent->layoutDirection(), parent->devicePixelRatioF()));
    return label;
}

QLabel *toneLabel(const QString &text, PrintQueueTone tone, QWidget *parent, const QString &name)
{
    QLabel *label = PlainLabel::create(text, parent, name);
    label->setStyleSheet(u"color: "_s + toneColour(tone).name() + u';');
    return label;
}

QLabel *errorLine(const QString &text, QWidget *parent)
{
    QLabel *label = PlainLabel::create(text, parent, u"rowError"_s);
    Theme::setTextRole(label, Theme::TextRole::Error);
    return label;
}

QLabel *detailLine(const QString &text, QWidget *parent, const QString &name)
{
    QLabel *label = PlainLabel::create(text, parent, name);
    Theme::setTextRole(label, Theme::TextRole::Detail);
    return label;
}

QLabel *badge(const QString &text, PrintQueueTone tone, QWidget *parent)
{
    const Theme::Tone theme = themeTone(tone);
    QLabel *label = PlainLabel::create(text, parent, u"rowStatus"_s);
    label->setWordWrap(false);
    label->setStyleSheet(u"color: %1; background: %2; font-size: %3px; font-weight: bold;"
                         " padding: 2px 8px;"_s
                             .arg(Theme::toneText(theme).name(), Theme::toneBackground(theme).name())
                             .arg(Theme::detailSize));
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

QLabel *infoIcon(Icon icon, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(icon, colour, 24, parent->layoutDirection(),
                                   parent->devicePixelRatioF()));
    label->setAlignment(Qt::AlignTop);
    return label;
}

void clearList(QWidget *list)
{
    auto *layout = static_cast<QVBoxLayout *>(list->layout());
    while (layout->count() > 1) {
        QLayoutItem *item = layout->takeAt(0);
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QWidget *scrollList(QScrollArea *&scroll, QWidget *parent, const QString &name)
{
    scroll = new FittedScrollArea(parent);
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

// A job row's first line: its title, cut with an ellipsis and whole in its tooltip, then its
// status badge.
QHBoxLayout *titleLine(const QString &title, QLabel *statusBadge, QWidget *row)
{
    auto *line = new QHBoxLayout;
    PlainLabel *titleLabel = PlainLabel::create(title, row, u"rowTitle"_s);
    titleLabel->setElideMode(Qt::ElideRight);
    Theme::setTextRole(titleLabel, Theme::TextRole::RowTitle);
    titleLabel->setToolTip(title);
    line->addWidget(titleLabel, 1);
    line->addWidget(statusBadge);
    return line;
}

} // namespace

PrintQueueDialog::PrintQueueDialog(QWidget *anchor, PrintQueueDialogServices services,
                                   AppStrings strings)
    : OverlayDialog(anchor), _services(std::move(services)), _strings(std::move(strings))
{
    setObjectName(u"printQueueDialog"_s);
    if (!_services.applicationVersion)
        _services.applicationVersion = [] { return platformApplicationVersion(); };
    if (!_services.previewTicket)
        _services.previewTicket = [](QWidget *context, QString html, AppStrings texts) {
            return showTicketPreviewDialog(context, std::move(html), std::move(texts));
        };

    setTitleIcon(Icon::Print);
    setTitle(_strings.printQueue());
    setPanelMaximumWidth(760);

    auto *content = new SizedContent(panel());
    content->setObjectName(u"printQueueContent"_s);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);

    _version = PlainLabel::create({}, content, u"printQueueVersion"_s);
    Theme::setTextRole(_version, Theme::TextRole::Detail);
    _version->hide();
    column->addWidget(_version);

    _receiptLine = PlainLabel::create({}, content, u"printQueueReceiptLine"_s);
    Theme::setTextRole(_receiptLine, Theme::TextRole::Detail);
    _receiptLine->setWordWrap(true);
    _receiptLine->hide();
    column->addWidget(_receiptLine);

    _agentNotice = new QFrame(content);
    _agentNotice->setObjectName(u"printQueueAgentNotice"_s);
    _agentNotice->setStyleSheet(u"QFrame#printQueueAgentNotice { background: %1; }"_s.arg(
        Theme::toneBackground(Theme::Tone::Primary).name()));
    auto *notice = new QHBoxLayout(_agentNotice);
    notice->addWidget(infoIcon(Icon::Info, Theme::toneText(Theme::Tone::Primary), _agentNotice));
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
    _retryAllButton->setIcon(iconFor(Icon::Refresh, Theme::primary()));
    connect(_retryAllButton, &QPushButton::clicked, this, [this] { _start(_retryAll()); });
    _clearButton = addActionButton(_strings.printQueueClear(), Buttons::Variant::Text,
                                   u"printQueueClear"_s);
    _clearButton->setIcon(iconFor(Icon::DeleteSweep, Theme::error()));
    _clearButton->setStyleSheet(u"color: "_s + Theme::error().name() + u';');
    connect(_clearButton, &QPushButton::clicked, this, [this] { _start(_clearQueue()); });
    addButton(_strings.close(), Buttons::Variant::Filled, Rejected, u"printQueueClose"_s);

    if (_services.database) {
        ZantoDatabase &db = *_services.database;
        const auto &table = db.printOutbox();
        QPointer<PrintQueueDialog> self(this);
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
        _pauseChip->setChecked(_paused);
        _start(_togglePaused(!_paused));
    });
    counters->addWidget(_pauseChip);
    column->addLayout(counters);

    _pausedBanner = new QFrame(tab);
    _pausedBanner->setObjectName(u"printQueuePausedBanner"_s);
    _pausedBanner->setStyleSheet(
        u"QFrame#printQueuePausedBanner { background: #F9DEDC; } QLabel { color: #410E0B; }"_s);
    auto *banner = new QHBoxLayout(_pausedBanner);
    banner->addWidget(infoIcon(Icon::Pause, QColor(0x41, 0x0E, 0x0B), _pausedBanner));
    QLabel *bannerText = PlainLabel::create(
        _strings.printQueuePaused() + u" · "_s + _strings.printQueuePausedHint(), _pausedBanner,
        u"printQueuePausedText"_s);
    bannerText->setWordWrap(true);
    banner->addWidget(bannerText, 1);
    _pausedBanner->hide();
    column->addWidget(_pausedBanner);
    column->addWidget(makeDivider(tab));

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
    Theme::setTextRole(hint, Theme::TextRole::Detail);
    hint->setWordWrap(true);
    hintRow->addWidget(hint, 1);
    _serverRefresh = iconButton(Icon::Refresh, _strings.printQueueRefresh(), tab,
                                u"printQueueServerRefresh"_s, Theme::primary());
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
    column->addWidget(makeDivider(tab));

    auto *progress = new QProgressBar(tab);
    progress->setObjectName(u"printQueueServerProgress"_s);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setMaximumWidth(160);
    _serverProgress = progress;
    column->addWidget(_serverProgress, 0, Qt::AlignCenter);
    _serverMessage = PlainLabel::create({}, tab, u"printQueueServerMessage"_s);
    _serverMessage->setAlignment(Qt::AlignCenter);
    _serverMessage->setWordWrap(true);
    column->addWidget(_serverMessage, 1);
    _serverList = scrollList(_serverScroll, tab, u"printQueueServerList"_s);
    column->addWidget(_serverScroll, 1);

    tabs->addTab(tab, _strings.printQueueServerTab());
}

void PrintQueueDialog::_start(QCoro::Task<> task)
{
    runDetached(std::move(task), [](const QString &error) {
        qWarning().noquote() << "Print queue:" << error;
    });
}

void PrintQueueDialog::_setJobs(const std::vector<PrintOutboxData> &jobs)
{
    _jobs = jobs;
    _renderLocal();
}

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
        layout->insertWidget(layout->count() - 1, _localRow(job));
        layout->insertWidget(layout->count() - 1, makeDivider(_localList));
    }
    _localEmpty->setVisible(_jobs.empty());
    _localScroll->setVisible(!_jobs.empty());
    _applyEnabled();
}

QWidget *PrintQueueDialog::_localRow(const PrintOutboxData &job)
{
    auto *row = new QWidget(_localList);
    row->setObjectName(u"printQueueRow_"_s + QString::number(job.id));
    row->setProperty("status", job.status);
    const PrintQueueTone tone = printQueueLocalTone(job.status);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 2, 4, 2);
    line->addWidget(typeIconLabel(job.type, tone, row), 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QString title = printQueueTypeLabel(job.type, _strings);
    const QString reference = printQueueReference(job.payloadJson);
    if (!reference.isEmpty())
        title += u" · "_s + reference;
    texts->addLayout(titleLine(title, badge(printQueueStatusLabel(job.status, _strings), tone, row), row));
    texts->addWidget(detailLine(
        _strings.printQueueQueuedAt() + u' ' + printQueueFormatDate(job.createdAt) + u" · "_s
            + _strings.printQueueAttempts() + u" : "_s + QString::number(job.attempts)
            + printQueueCopyLabel(job.type, job.payloadJson),
        row, u"rowSubtitle"_s));
    if (job.lastError && !job.lastError->trimmed().isEmpty())
        texts->addWidget(errorLine(*job.lastError, row));
    line->addLayout(texts, 1);

    const qint64 id = job.id;
    const QString payload = job.payloadJson;
    QToolButton *preview = iconButton(Icon::Visibility, _strings.printQueuePreview(), row,
                                      u"rowPreview"_s);
    connect(preview, &QToolButton::clicked, this, [this, id, payload] { _start(_previewJob(id, payload)); });
    QToolButton *retry = iconButton(Icon::Print, _strings.printQueueRetry(), row, u"rowRetry"_s);
    connect(retry, &QToolButton::clicked, this, [this, id] { _start(_retryJob(id)); });
    QToolButton *remove = iconButton(Icon::Delete, _strings.printQueueDelete(), row,
                                     u"rowDelete"_s);
    connect(remove, &QToolButton::clicked, this, [this, id] { _start(_deleteJob(id)); });
    line->addWidget(preview);
    line->addWidget(retry);
    line->addWidget(remove);
    return row;
}

void PrintQueueDialog::_renderServer()
{
    _serverRefresh->setEnabled(!_serverLoading);
    _serverRefresh->setIcon(
        iconFor(_serverLoading ? Icon::HourglassEmpty : Icon::Refresh, Theme::primary()));
    const bool showCounters = _serverCounts.is_object() && !_serverCounts.empty();
    _serverCounters->setVisible(showCounters);
    _serverPendingCount->setText(printQueueCounterText(
        _strings.printQueuePending(), printQueueServerCount(_serverCounts, "pending")));
    _serverFailedCount->setText(printQueueCounterText(
        _strings.printQueueFailed(), printQueueServerCount(_serverCounts, "failed")));

    clearList(_serverList);
    auto *layout = static_cast<QVBoxLayout *>(_serverList->layout());
    for (int i = 0; i < int(_serverJobs.size()); ++i) {
        layout->insertWidget(layout->count() - 1, _serverRow(_serverJobs[size_t(i)], i));
        layout->insertWidget(layout->count() - 1, makeDivider(_serverList));
    }
    const bool empty = _serverJobs.empty();
    _serverProgress->setVisible(empty && _serverLoading);
    _serverMessage->setVisible(empty && !_serverLoading);
    _serverMessage->setText(_serverError.value_or(_strings.printQueueServerEmpty()));
    _serverScroll->setVisible(!empty);
}

QWidget *PrintQueueDialog::_serverRow(const Json &job, int index)
{
    auto *row = new QWidget(_serverList);
    row->setObjectName(u"printQueueServerRow_"_s + QString::number(index));
    const QString status = ticketTrimmedText(job, "status");
    const QString type = ticketTrimmedText(job, "type");
    const PrintQueueTone tone = printQueueServerTone(status.isEmpty() ? u"pending"_s : status);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(4, 2, 4, 2);
    line->addWidget(typeIconLabel(type, tone, row), 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QString title = printQueueTypeLabel(type, _strings);
    for (const char *key : {"reference", "printer"}) {
        const QString value = ticketTrimmedText(job, key);
        if (!value.isEmpty())
            title += u" · "_s + value;
    }
    texts->addLayout(titleLine(title, badge(printQueueStatusLabel(status, _strings), tone, row), row));
    if (const auto created = printQueueParseServerDate(ticketTrimmedText(job, "created_at")))
        texts->addWidget(detailLine(
            _strings.printQueueQueuedAt() + u' ' + printQueueFormatDate(*created), row,
            u"rowSubtitle"_s));
    const QString error = ticketTrimmedText(job, "error");
    if (!error.isEmpty())
        texts->addWidget(errorLine(error, row));
    line->addLayout(texts, 1);
    return row;
}

void PrintQueueDialog::_applyEnabled()
{
    _retryAllButton->setEnabled(!_busy);
    _clearButton->setEnabled(!_busy);
    _pauseChip->setEnabled(!_busy);
    for (QWidget *row : _localList->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString status = row->property("status").toString();
        if (auto *button = row->findChild<QToolButton *>(u"rowPreview"_s))
            button->setEnabled(!_busy);
        if (auto *button = row->findChild<QToolButton *>(u"rowRetry"_s))
            button->setEnabled(!_busy && status != u"printing");
        if (auto *button = row->findChild<QToolButton *>(u"rowDelete"_s))
            button->setEnabled(!_busy);
    }
}

void PrintQueueDialog::_toast(const QString &message)
{
    if (!isOpen())
        return;
    showDismissibleSnackBar(SnackBarMessenger::of(this), _strings.close(), message, std::nullopt,
                            toastDuration);
}

QCoro::Task<> PrintQueueDialog::load()
{
    QPointer<PrintQueueDialog> self(this);
    PrintQueueActions *actions = _services.actions;
    SettingsRepository *settings = _services.settings;
    const auto version = _services.applicationVersion;
    try {
        if (actions && settings) {
            const bool paused = co_await actions->printPaused();
            const QString mode = co_await settings->receiptPrintMode();
            const bool enabled = co_await settings->receiptPrintingEnabled();
            const Json printer = co_await actions->effectivePrinter();
            std::optional<QString> appVersion;
            try {
                appVersion = version();
            } catch (...) {
            }
            if (!self)
                co_return;
            _paused = paused;
            _receiptPrintMode = mode;
            _receiptsEnabled = enabled;
            _receiptPrinter = printer.is_object() ? printer : Json::object();
            _applicationVersion = appVersion;
            _loaded = true;
            _renderHeader();
        }
    } catch (...) {
        qWarning().noquote() << "Print queue: the settings cannot be read:"
                             << describeFailure(std::current_exception(), u"unknown error"_s);
    }
    if (self) {
        co_await self->_loadServerJobs();
    }
}

QCoro::Task<> PrintQueueDialog::_loadServerJobs()
{
    QPointer<PrintQueueDialog> self(this);
    _serverLoading = true;
    _serverError.reset();
    _renderServer();
    const auto fetch = _services.serverJobs;
    std::optional<Json> answer;
    try {
        if (!fetch)
            throw std::runtime_error("no back office");
        answer = co_await fetch();
    } catch (...) {
        qWarning().noquote() << "Print queue: the server jobs cannot be read:"
                             << describeFailure(std::current_exception(), u"unknown error"_s);
    }
    if (!self)
        co_return;
    const bool readable = answer && answer->is_object()
        && (!answer->contains("jobs") || (*answer)["jobs"].is_array())
        && (!answer->contains("counts") || (*answer)["counts"].is_object());
    _serverLoading = false;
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

QCoro::Task<> PrintQueueDialog::_retryAll()
{
    if (_busy || !_services.actions)
        co_return;
    QPointer<PrintQueueDialog> self(this);
    PrintQueueActions *actions = _services.actions;
    _busy = true;
    _applyEnabled();
    std::optional<int> printed;
    try {
        printed = co_await actions->retryAll();
    } catch (...) {
        qWarning().noquote() << "Print queue: retry all failed:" << describeFailure(std::current_exception(), u"unknown error"_s);
    }
    if (!self)
        co_return;
    _busy = false;
    _applyEnabled();
    _toast(printed ? QString::number(*printed) + u' ' + _strings.printQueuePrinted()
                   : _strings.actionFailed());
}

QCoro::Task<> PrintQueueDialog::_clearQueue()
{
    PrintQueueActions *actions = _services.actions;
    co_await _confirmThen(_strings.printQueueClear(), _strings.printQueueClearConfirm(), [actions] {
        return actions->clearQueue();
    });
}

// Asks before a destructive action, then runs it; a failure is shown as a notice.
QCoro::Task<> PrintQueueDialog::_confirmThen(QString title, QString question,
                                             std::function<QCoro::Task<>()> action)
{
    if (_busy || !_services.actions || !_services.prompter)
        co_return;
    QPointer<PrintQueueDialog> self(this);
    ConfirmRequest request{title, question, title, _strings.cancel(), true, true};
    const bool confirmed = co_await _services.prompter->confirm(request);
    if (!self || !confirmed)
        co_return;
    try {
        co_await action();
    } catch (...) {
        if (self)
            _toast(_strings.actionFailed());
    }
}

QCoro::Task<> PrintQueueDialog::_togglePaused(bool paused)
{
    if (_busy || !_services.actions)
        co_return;
    QPointer<PrintQueueDialog> self(this);
    PrintQueueActions *actions = _services.actions;
    try {
        co_await actions->setPrintPaused(paused);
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

QCoro::Task<> PrintQueueDialog::_retryJob(qint64 id)
{
    if (_busy || !_services.actions)
        co_return;
    QPointer<PrintQueueDialog> self(this);
    PrintQueueActions *actions = _services.actions;
    _busy = true;
    _applyEnabled();
    bool printed = false;
    try {
        printed = co_await actions->retryJob(id);
    } catch (...) {
        qWarning().noquote() << "Print queue: retry failed:" << describeFailure(std::current_exception(), u"unknown error"_s);
    }
    if (!self)
        co_return;
    _busy = false;
    _applyEnabled();
    _toast(printed ? _strings.printSent() : _strings.printFailed());
}

QCoro::Task<> PrintQueueDialog::_deleteJob(qint64 id)
{
    PrintQueueActions *actions = _services.actions;
    co_await _confirmThen(_strings.printQueueDelete(), _strings.printQueueDeleteConfirm(), [actions, id] {
        return actions->deleteJob(id);
    });
}

QCoro::Task<> PrintQueueDialog::_previewJob(qint64 id, QString payloadJson)
{
    if (_busy)
        co_return;
    QPointer<PrintQueueDialog> self(this);
    const Json payload = parseOutsideJson(payloadJson);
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
        print = co_await preview(this, html, _strings);
    } catch (...) {
        qWarning().noquote() << "Print queue: the preview failed:" << describeFailure(std::current_exception(), u"unknown error"_s);
        co_return;
    }
    if (self && print) {
        co_await self->_retryJob(id);
    }
}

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
    co_await showOverlay(dialog);
}
