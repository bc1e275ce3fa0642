/*
 * Holds the state behind the print queue dialog and runs the actions on it as coroutines, without
 * touching a widget. Rows of the local outbox arrive through a watch callback, while load() reads
 * the header settings and then asks for the server's jobs. Each change is stored in a member first
 * and then announced by a signal, so a view can read the getters inside its slot. The controller
 * may be destroyed during an await, so the coroutines keep a QPointer to it and look at that
 * before using members again. Services that are missing make an action return early, except for
 * the server fetch, which reports an error.
 */
#include "ui/printing/print_queue_controller.h"

#include "core/app_version.h"
#include "core/detached.h"
#include "core/errors.h"
#include "core/outside_json.h"
#include "data/local/settings_repository.h"
#include "printing/print_queue_actions.h"
#include "printing/print_queue_labels.h"
#include "printing/ticket_preview_html.h"
#include "ui/kit/prompter.h"

#include <QLoggingCategory>
#include <QPointer>

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcPrintQueue, "zanto.print_queue")

PrintQueueController::PrintQueueController(PrintQueueServices services, AppStrings strings, QObject *parent)
    : QObject(parent), _services(std::move(services)), _strings(std::move(strings))
{
    // load() calls this function without testing it, and calling an empty std::function throws, so
    // a default is put in here.
    if (!_services.applicationVersion)
        _services.applicationVersion = [] { return platformApplicationVersion(); };
}

PrintQueueController::~PrintQueueController() = default;

void PrintQueueController::start(QCoro::Task<> task)
{
    // A QCoro task can't be copied, so it is moved on. A tap handler gets control back at the
    // task's first suspension and never sees its exceptions.
    runDetached(std::move(task), LogWarning(lcPrintQueue));
}

void PrintQueueController::watchQueue()
{
    if (!_services.actions)
        return;
    // The callback holds a guarded pointer instead of this, so rows delivered after the controller
    // is gone are dropped.
    QPointer<PrintQueueController> self(this);
    _watch = _services.actions->watchQueue(
        [self](const std::vector<PrintOutboxData> &rows) {
            if (!self)
                return;
            // The whole list is replaced with every delivery, so references into the old rows must
            // not be kept across localJobsChanged.
            self->_jobs = rows;
            Q_EMIT self->localJobsChanged();
        },
        LogWarning(lcPrintQueue, "the outbox cannot be read:"));
}

QString PrintQueueController::receiptLine() const
{
    // Before load() has succeeded this works on the defaults: mode "direct", receipts enabled and
    // an empty printer object.
    return printQueueReceiptLine(_receiptPrintMode, _receiptsEnabled, _receiptPrinter, _strings);
}

qint64 PrintQueueController::pendingCount() const
{
    qint64 count = 0;
    // The sum binds as count += ((pending or printing) ? 1 : 0). Rows with the states pending,
    // printing and failed give 2 here and 1 in failedCount().
    for (const PrintOutboxData &job : _jobs)
        count += job.status == u"pending" || job.status == u"printing" ? 1 : 0;
    return count;
}

qint64 PrintQueueController::failedCount() const
{
    qint64 count = 0;
    for (const PrintOutboxData &job : _jobs)
        count += job.status == u"failed" ? 1 : 0;
    return count;
}

std::optional<PrintQueueServerAnswer> PrintQueueController::readServerAnswer(const Json &answer)
{
    if (!answer.is_object())
        return std::nullopt;
    const auto jobs = answer.find("jobs");
    const auto counts = answer.find("counts");
    // A missing key is accepted, but a present one must have the right type: {} gives an empty
    // answer, while {"jobs": null} is refused. Both iterators are compared with end() before they
    // are dereferenced.
    if ((jobs != answer.end() && !jobs->is_array()) || (counts != answer.end() && !counts->is_object()))
        return std::nullopt;
    PrintQueueServerAnswer read;
    // Entries that aren't objects are dropped one by one and don't spoil the answer: [{"id": 1},
    // 7] leaves one job.
    if (jobs != answer.end())
        for (const Json &job : *jobs)
            if (job.is_object())
                read.jobs.push_back(job);
    if (counts != answer.end())
        read.counts = *counts;
    return read;
}

void PrintQueueController::_setBusy(bool busy)
{
    _busy = busy;
    Q_EMIT busyChanged();
}

QCoro::Task<> PrintQueueController::load()
{
    QPointer<PrintQueueController> self(this);
    // What the reads need is copied into the coroutine frame, because members can't be reached
    // once the controller has gone during an await.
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
                // The header then shows no version; the queue itself is unaffected.
                qCInfo(lcPrintQueue).noquote() << "the application version cannot be read:" << currentFailureText();
            }
            // The reads above fill only locals, so one check after the last await is enough. If
            // one of the settings reads throws, no header field changes and _loaded keeps its
            // value.
            if (!self)
                co_return;
            _paused = paused;
            _receiptPrintMode = mode;
            _receiptsEnabled = enabled;
            // receiptLine() passes this on, so an answer of another type becomes an empty object.
            _receiptPrinter = printer.is_object() ? printer : Json::object();
            _applicationVersion = appVersion;
            _loaded = true;
            Q_EMIT headerChanged();
        }
    } catch (...) {
        qCWarning(lcPrintQueue).noquote() << "the settings cannot be read:" << currentFailureText();
    }
    // Reached after a failed settings read too, and when the actions or settings service is null:
    // the server tab doesn't depend on the header.
    if (self) {
        co_await self->loadServerJobs();
    }
}

QCoro::Task<> PrintQueueController::loadServerJobs()
{
    QPointer<PrintQueueController> self(this);
    _serverLoading = true;
    // The old error is cleared and the loading flag set before the signal, so views see both
    // changes together.
    _serverError.reset();
    Q_EMIT serverChanged();
    const auto fetch = _services.serverJobs;
    std::optional<PrintQueueServerAnswer> answer;
    try {
        // A missing client takes the same path as a failed request: it is logged below and ends in
        // the error text.
        if (!fetch)
            throw HttpError(u"GET"_s, u"/print-jobs"_s, 0, u"no back-office client"_s);
        const Json raw = co_await fetch();
        answer = readServerAnswer(raw);
    } catch (...) {
        qCWarning(lcPrintQueue).noquote() << "the server jobs cannot be read:" << currentFailureText();
    }
    if (!self)
        co_return;
    _serverLoading = false;
    // An unreadable answer leaves this empty just as an exception does. The jobs and counts of the
    // last good answer then stay beside the error.
    if (answer) {
        _serverJobs = std::move(answer->jobs);
        _serverCounts = std::move(answer->counts);
    } else {
        _serverError = _strings.printQueueServerError();
    }
    Q_EMIT serverChanged();
}

QCoro::Task<> PrintQueueController::retryAll()
{
    if (_busy || !_services.actions)
        co_return;
    QPointer<PrintQueueController> self(this);
    PrintQueueActions *actions = _services.actions;
    // The flag is raised before the first await, so a second tap during the retry returns at the
    // check above.
    _setBusy(true);
    // Empty means the call threw. A result of 0 is still a value and is reported as a count.
    std::optional<int> printed;
    try {
        printed = co_await actions->retryAll();
    } catch (...) {
        qCWarning(lcPrintQueue).noquote() << "retry all failed:" << currentFailureText();
    }
    if (!self)
        co_return;
    _setBusy(false);
    Q_EMIT notice(printed ? QString::number(*printed) + u' ' + _strings.printQueuePrinted() : _strings.actionFailed());
}

QCoro::Task<> PrintQueueController::clearQueue()
{
    // This may be null here: _confirmThen returns before it calls the lambda in that case.
    PrintQueueActions *actions = _services.actions;
    co_await _confirmThen(_strings.printQueueClear(), _strings.printQueueClearConfirm(),
                          [actions] { return actions->clearQueue(); });
}

QCoro::Task<> PrintQueueController::deleteJob(qint64 id)
{
    PrintQueueActions *actions = _services.actions;
    co_await _confirmThen(_strings.printQueueDelete(), _strings.printQueueDeleteConfirm(),
                          [actions, id] { return actions->deleteJob(id); });
}

QCoro::Task<> PrintQueueController::_confirmThen(QString title, QString question,
                                                 std::function<QCoro::Task<>()> action)
{
    // The action comes as a function and not as a ready task because a QCoro::Task starts running
    // when it is created, which would be before the user has answered.
    if (_busy || !_services.actions || !_services.prompter)
        co_return;
    QPointer<PrintQueueController> self(this);
    ConfirmRequest request{title, question, title, _strings.cancel(), true, true};
    const bool confirmed = co_await _services.prompter->confirm(request);
    if (!self || !confirmed)
        co_return;
    try {
        co_await action();
    } catch (...) {
        qCWarning(lcPrintQueue).noquote() << "the confirmed action failed:" << currentFailureText();
        if (self)
            Q_EMIT notice(_strings.actionFailed());
    }
}

QCoro::Task<> PrintQueueController::setPaused(bool paused)
{
    if (_busy || !_services.actions)
        co_return;
    QPointer<PrintQueueController> self(this);
    PrintQueueActions *actions = _services.actions;
    try {
        co_await actions->setPrintPaused(paused);
    } catch (...) {
        qCWarning(lcPrintQueue).noquote() << "printing not paused or resumed:" << currentFailureText();
        if (self)
            Q_EMIT notice(_strings.actionFailed());
        co_return;
    }
    if (!self)
        co_return;
    // The flag follows only after the store succeeded, so a failed write leaves the views on the
    // old value.
    _paused = paused;
    Q_EMIT headerChanged();
}

QCoro::Task<> PrintQueueController::retryJob(qint64 id)
{
    if (_busy || !_services.actions)
        co_return;
    QPointer<PrintQueueController> self(this);
    PrintQueueActions *actions = _services.actions;
    _setBusy(true);
    // Starting from false gives an exception and a refused print the same notice.
    bool printed = false;
    try {
        printed = co_await actions->retryJob(id);
    } catch (...) {
        qCWarning(lcPrintQueue).noquote() << "retry failed:" << currentFailureText();
    }
    if (!self)
        co_return;
    _setBusy(false);
    Q_EMIT notice(printed ? _strings.printSent() : _strings.printFailed());
}

QCoro::Task<> PrintQueueController::previewJob(qint64 id, QString payloadJson)
{
    if (_busy)
        co_return;
    QPointer<PrintQueueController> self(this);
    const Json payload = parseOutsideJson(payloadJson);
    if (!payload.is_object()) {
        Q_EMIT notice(_strings.actionFailed());
        co_return;
    }
    bool print = false;
    try {
        const QString html = ticketPreviewHtml(
            payload, TicketPreviewLabels{_strings.delivery(), _strings.pickupOnSite(), _strings.customerName(),
                                         _strings.customerPhone(), _strings.deliveryAddress()});
        // The copy in the coroutine frame keeps the callable alive while the preview is open, even
        // if the controller goes meanwhile.
        const auto preview = _services.previewTicket;
        if (!preview)
            co_return;
        print = co_await preview(html);
    } catch (...) {
        qCWarning(lcPrintQueue).noquote() << "the preview failed:" << currentFailureText();
        co_return;
    }
    // retryJob() checks the busy flag again, so nothing is printed here if another retry began
    // while the preview was open.
    if (self && print) {
        co_await self->retryJob(id);
    }
}
