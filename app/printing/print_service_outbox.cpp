/*
 * Keeps the print outbox and works through it. _print sends a ticket at once and records it, or
 * stores it for later; flush takes the pending rows oldest first. A row goes from pending to
 * printing by a conditional update, then to done, back to pending, or to failed after too many
 * attempts. That update decides who prints when a pass and a manual retry meet. Callers of flush
 * share one running pass through _running, and rows left in printing are reset once before the
 * first claim.
 */
#include "printing/print_service.h"

#include "core/clock.h"
#include "core/outside_json.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"

#include <QObject>

#include <QCoro/QCoroSignal>

using namespace Qt::StringLiterals;

// One flush pass that any number of callers wait for.
class PrintService::FlushRun final : public QObject
{
    Q_OBJECT
public:
    // Set before finished is emitted, so a caller can tell a pass that has already ended from one
    // it still has to wait for.
    bool done = false;
    int count = 0;
    // What stopped the pass; flush throws it again to each caller that shared the run.
    std::exception_ptr error;
Q_SIGNALS:
    void finished();
};

namespace {

const QString kPending = u"pending"_s;
const QString kPrinting = u"printing"_s;
const QString kDone = u"done"_s;
const QString kFailed = u"failed"_s;

} // namespace

// _keep compares jobs other than receipts by this exact text, so a change of format would stop new
// tickets from matching rows already stored.
QString PrintService::_encode(const Json &payload)
{
    return fromStd(payload.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// Reading and writing the text again puts both sides of a comparison in the same form. Two prints
// of one order with copy_number 1 and 2 get the same signature if nothing else differs.
QString PrintService::receiptSignature(const QString &payloadJson)
{
    Json payload = parseOutsideJson(payloadJson);
    if (!payload.is_object())
        return payloadJson;
    const auto order = payload.find("order");
    if (order != payload.end() && order->is_object())
        order->erase("copy_number");
    return _encode(payload);
}

// True means printed now or stored for a later time; false means the printer failed and the ticket
// waits in the outbox. The pause flag is not consulted here, as it only holds back flush passes.
QCoro::Task<bool> PrintService::_print(QString type, Json payload, std::optional<QDateTime> notBefore)
{
    const QString kind = type;
    const QString json = _encode(payload);
    // Taken before the print, so createdAt tells when the ticket was asked for, not when the
    // printer finished.
    const QDateTime now = _clock.nowUtc();
    const auto &outbox = _database.printOutbox();

    // A missing, invalid or past time falls through to printing at once.
    if (notBefore && notBefore->isValid() && *notBefore > now) {
        PrintOutboxCompanion row;
        row.type = kind;
        row.payloadJson = json;
        row.notBefore = notBefore->toUTC();
        row.createdAt = now;
        co_await _database.insert(outbox, row);
        co_return true;
    }

    // The row is written only after the print succeeded, already done and with one attempt, so no
    // pass picks it up again.
    if (co_await _send(payload)) {
        PrintOutboxCompanion row;
        row.type = kind;
        row.payloadJson = json;
        row.attempts = qint64(1);
        row.status = kDone;
        row.createdAt = now;
        co_await _database.insert(outbox, row);
        co_return true;
    }

    co_return co_await _keep(kind, json);
}

// Looks for the same job among the waiting ones (and, for preparation tickets, the printed ones);
// inserts a pending row when there is none. The look-up and the insert are one transaction.
QCoro::Task<bool> PrintService::_keep(QString type, QString json)
{
    const QDateTime now = _clock.nowUtc();
    return _database.transaction([this, type, json, now](Connection &c) {
        const auto &outbox = _database.printOutbox();
        QList<QString> statuses{kPending, kPrinting, kFailed};
        if (type == u"preparation"_s)
            statuses << kDone;
        const Expr candidates = outbox.type == type && outbox.status.in(statuses);

        std::optional<PrintOutboxData> duplicate;
        // Receipts cannot be matched in the query because their copy number differs each time. The
        // newest 50 candidates are compared by signature instead; an older duplicate is not
        // noticed.
        if (type == u"receipt"_s) {
            const QString signature = receiptSignature(json);
            const auto rows = select(outbox)
                                  .where(candidates)
                                  .orderBy({outbox.createdAt.desc(), outbox.id.desc()})
                                  .limit(kReceiptDuplicateWindow)
                                  .get(c);
            for (const auto &row : rows) {
                if (receiptSignature(row.payloadJson) == signature) {
                    duplicate = row;
                    break;
                }
            }
        } else {
            const auto rows = select(outbox)
                                  .where(candidates && outbox.payloadJson == json)
                                  .orderBy({outbox.createdAt.desc(), outbox.id.desc()})
                                  .limit(1)
                                  .get(c);
            if (!rows.empty())
                duplicate = rows.front();
        }
        // Only preparation tickets search the done rows, so only they can give true here: the same
        // ticket has already been printed. A waiting or failed duplicate gives false and no second
        // row is added.
        if (duplicate)
            return duplicate->status == kDone;

        PrintOutboxCompanion row;
        row.type = type;
        row.payloadJson = json;
        row.createdAt = now;
        insert(c, outbox, row);
        return false;
    });
}

QCoro::Task<int> PrintService::flush(bool force)
{
    // The local pointer keeps the run alive after _runFlush has cleared _running.
    std::shared_ptr<FlushRun> run = _running;
    if (!run) {
        run = std::make_shared<FlushRun>();
        _running = run;
        // Eager: runs up to its first wait (the database) and then lives on its own; it catches
        // everything itself.
        auto pass = _runFlush(run, force);
        Q_UNUSED(pass);
    }
    // The pass may have ended before this point without ever waiting. Its signal would then
    // already be gone, and waiting for it would never end.
    if (!run->done) {
        co_await qCoro(run.get(), &FlushRun::finished);
    }
    if (run->error)
        std::rethrow_exception(run->error);
    co_return run->count;
}

QCoro::Task<void> PrintService::_runFlush(std::shared_ptr<FlushRun> run, bool force)
{
    try {
        run->count = co_await _flushOnce(force);
    } catch (...) {
        run->error = std::current_exception();
    }
    // The order matters: emitting finished may resume callers at once, and they must find the
    // result complete and _running empty, so that a new flush starts a new pass.
    run->done = true;
    if (_running == run)
        _running.reset();
    Q_EMIT run->finished();
}

QCoro::Task<int> PrintService::retryAll()
{
    return flush(true);
}

// A row left in "printing" belongs to a process that ended during the print. The reset runs once,
// before the first claim of this process is queued on the database worker (jobs run in order), so
// a row claimed by this process is never handed back to a later pass.
QCoro::Task<void> PrintService::_resetStaleRowsOnce()
{
    // Later calls get a task that is already finished.
    if (_staleRowsReset)
        return []() -> QCoro::Task<void> { co_return; }();
    // Set before the reset is queued, not after it ran. A second caller arriving meanwhile would
    // otherwise queue another reset, which could return a freshly claimed row to pending.
    _staleRowsReset = true;
    return _database.run([this](Connection &c) {
        PrintOutboxCompanion pending;
        pending.status = kPending;
        update(c, _database.printOutbox(), pending, _database.printOutbox().status == kPrinting);
    });
}

// Counts the rows printed. A forced pass ignores the pause flag and gives failed rows a new set of
// attempts, but it still leaves tickets whose time has not come.
QCoro::Task<int> PrintService::_flushOnce(bool force)
{
    co_await _resetStaleRowsOnce();

    if (!force) {
        if (co_await _settings.printPaused())
            co_return 0;
    } else {
        co_await _database.run([this](Connection &c) {
            PrintOutboxCompanion revived;
            revived.status = kPending;
            revived.attempts = qint64(0);
            update(c, _database.printOutbox(), revived, _database.printOutbox().status == kFailed);
        });
    }

    // One time serves the whole pass, so a ticket that becomes due while it runs waits for the
    // next pass.
    const QDateTime now = _clock.nowUtc();
    const auto &outbox = _database.printOutbox();
    const std::vector<PrintOutboxData> rows = co_await _database.select(outbox)
                                                      .where(outbox.status == kPending)
                                                      .orderBy({outbox.createdAt.asc(), outbox.id.asc()})
                                                      .get();

    int printed = 0;
    for (const PrintOutboxData &row : rows) {
        // The flag is read again before each row, so a pause set during a pass takes effect before
        // the next ticket.
        if (!force) {
            if (co_await _settings.printPaused())
                break;
        }
        if (row.notBefore && *row.notBefore > now)
            continue;
        // The claim must change exactly one row: another pass or a retry may own it.
        if (co_await _claim(row.id) != 1)
            continue;
        // A pending row that has already used its attempts is closed without printing. It is
        // claimed first, so no other caller can be printing it meanwhile.
        if (row.attempts >= kMaxAttempts) {
            PrintOutboxCompanion stopped;
            stopped.status = kFailed;
            stopped.lastError = QString::fromUtf16(kMaxAttemptsError);
            co_await _setRow(row.id, stopped);
            continue;
        }
        if (!co_await _sendPayload(row.payloadJson)) {
            co_await _markFailed(row);
            continue;
        }
        PrintOutboxCompanion done;
        done.status = kDone;
        done.lastError = std::nullopt;
        co_await _setRow(row.id, done);
        ++printed;
    }
    co_return printed;
}

// Gives the number of rows changed: 1 when this caller now owns the row, 0 when it was deleted,
// taken or finished since it was read.
QCoro::Task<qint64> PrintService::_claim(qint64 id)
{
    return _database.run([this, id](Connection &c) -> qint64 {
        const auto &outbox = _database.printOutbox();
        PrintOutboxCompanion claimed;
        claimed.status = kPrinting;
        return update(c, outbox, claimed, outbox.id == id && outbox.status == kPending);
    });
}

// Matches by id alone, so only the owner of a claim should call it. If the row was deleted during
// the print, nothing changes and it does not come back.
QCoro::Task<void> PrintService::_setRow(qint64 id, PrintOutboxCompanion changes)
{
    return _database.run([this, id, changes = std::move(changes)](Connection &c) {
        update(c, _database.printOutbox(), changes, _database.printOutbox().id == id);
    });
}

// Counts from the row as the caller read it. With a limit of 8, a row at 6 attempts goes back to
// pending with 7, and one at 7 becomes failed with 8.
QCoro::Task<void> PrintService::_markFailed(PrintOutboxData row)
{
    const qint64 next = row.attempts + 1;
    PrintOutboxCompanion failed;
    failed.attempts = next;
    if (next >= kMaxAttempts) {
        failed.status = kFailed;
        failed.lastError = QString::fromUtf16(kStoppedError);
    } else {
        failed.status = kPending;
        failed.lastError = QString::fromUtf16(kUnreachableError);
    }
    return _setRow(row.id, std::move(failed));
}

// Looks at neither the pause flag nor notBefore, so a paused, scheduled or already printed job is
// sent at once.
QCoro::Task<bool> PrintService::retryJob(qint64 id)
{
    const qint64 jobId = id;
    co_await _resetStaleRowsOnce();

    // Claiming and clearing the attempts are one update. A result other than 1 means that the row
    // is gone or is being printed.
    if (co_await _database.run([this, jobId](Connection &c) {
            const auto &outbox = _database.printOutbox();
            PrintOutboxCompanion claimed;
            claimed.attempts = qint64(0);
            claimed.status = kPrinting;
            claimed.lastError = std::nullopt;
            return update(c, outbox, claimed, outbox.id == jobId && outbox.status != kPrinting);
        })
        != 1)
        co_return false;

    const auto &outbox = _database.printOutbox();
    // Read after the claim so that attempts is 0. If the print fails, _markFailed then stores 1
    // and pending, which puts even a previously failed job back in reach of normal passes.
    const std::optional<PrintOutboxData> row =
            co_await _database.select(outbox).where(outbox.id == jobId).getSingleOrNull();
    if (!row)
        co_return false;

    if (co_await _sendPayload(row->payloadJson)) {
        PrintOutboxCompanion done;
        done.status = kDone;
        co_await _setRow(jobId, done);
        co_return true;
    }
    co_await _markFailed(*row);
    co_return false;
}

QCoro::Task<void> PrintService::deleteJob(qint64 id)
{
    return _database.run([this, id](Connection &c) {
        deleteWhere(c, _database.printOutbox(), _database.printOutbox().id == id);
    });
}

// Removes every row, including the printed ones that _keep uses to recognise a preparation ticket
// and those scheduled for later.
QCoro::Task<void> PrintService::clearQueue()
{
    return _database.run([this](Connection &c) { deleteWhere(c, _database.printOutbox()); });
}

QCoro::Task<bool> PrintService::printPaused()
{
    return _settings.printPaused();
}

QCoro::Task<void> PrintService::setPrintPaused(bool paused)
{
    return _settings.setPrintPaused(paused);
}

WatchHandle PrintService::watchQueue(std::function<void(const std::vector<PrintOutboxData> &)> listener,
                                     std::function<void(const QString &)> onError)
{
    const auto &outbox = _database.printOutbox();
    // The id settles the order of rows created at the same time, so the list does not change its
    // order between deliveries.
    return _database.select(outbox)
        .orderBy({outbox.createdAt.desc(), outbox.id.desc()})
        .limit(kQueueWatchLimit)
        .watch(std::move(listener), std::move(onError));
}

QCoro::Task<bool> PrintService::_sendPayload(QString json)
{
    Json payload = parseOutsideJson(json);
    // Stored text that is not an object counts as a failed print, so it uses up its attempts and
    // stops like any other job.
    if (!payload.is_object())
        co_return false;
    co_return co_await _send(std::move(payload));
}

#include "print_service_outbox.moc"
