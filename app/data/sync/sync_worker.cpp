/*
 * Drives one synchronisation cycle as a chain of coroutines: syncOnce guards against overlap,
 * _runOnce turns failures into a SyncOutcome, and _exchange talks to the server from heartbeat to
 * push. A failure up to the push ends the cycle; catalogue changes, pull and purge come after it,
 * and their failures are only logged. Outbox rows go through _pushDue, which sends the readable
 * ones and stores the server's verdicts together with their effect on local orders, sessions and
 * days. OrdersPull and CatalogImport do the importing, built on first use around one shared
 * CustomerRepository.
 */
#include "data/sync/sync_worker.h"

#include "core/clock.h"
#include "core/errors.h"
#include "core/outside_json.h"
#include "core/staff_rights.h"
#include "core/zanto_api.h"
#include "data/local/customer_repository.h"
#include "data/local/database_sync_state_store.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "data/sync/catalog_import.h"
#include "data/sync/orders_pull.h"
#include "data/sync/outbox_repository.h"
#include "data/sync/terminal_config.h"

#include <QHash>
#include <QLoggingCategory>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcSync, "zanto.sync")

namespace {

const QString kLastPurgeAt = u"last_purge_at"_s;

// Clears the running flag however the cycle ends.
class RunningFlag final
{
public:
    explicit RunningFlag(bool &flag) : _flag(flag) { _flag = true; }
    ~RunningFlag() { _flag = false; }
    RunningFlag(const RunningFlag &) = delete;
    RunningFlag &operator=(const RunningFlag &) = delete;

private:
    bool &_flag;
};

// Strict about type: 12 is taken, while 12.0 and "12" give none, so an id is not guessed from a
// near miss.
std::optional<qint64> integerMember(const Json &object, const char *key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}

QString describe(const std::exception &error)
{
    if (const auto *zanto = dynamic_cast<const ZantoError *>(&error))
        return zanto->message();
    return QString::fromUtf8(error.what());
}

} // namespace

SyncWorker::SyncWorker(ZantoApi &api, ZantoDatabase &db, OutboxRepository &outbox,
                       SettingsRepository &settings, OrdersRepository &orders,
                       StaffRevokedCallback onStaffRevoked, const Clock &clock)
    : onStaffRevoked(std::move(onStaffRevoked)), _api(api), _db(db), _outbox(outbox),
      _settings(settings), _orders(orders), _clock(clock)
{
}

SyncWorker::SyncWorker(ZantoApi &api, ZantoDatabase &db, OutboxRepository &outbox,
                       SettingsRepository &settings, OrdersRepository &orders,
                       StaffRevokedCallback onStaffRevoked)
    : SyncWorker(api, db, outbox, settings, orders, std::move(onStaffRevoked), SystemClock::instance())
{
}

// Defined here because the header only forward-declares the classes held by unique_ptr, and
// deleting them needs their full types.
SyncWorker::~SyncWorker() = default;

CustomerRepository &SyncWorker::_customerRepository()
{
    // OrdersPull and CatalogImport are both handed this repository, so it must outlive them. The
    // header ensures that by declaring _customers first: members are destroyed in reverse order.
    if (!_customers)
        _customers = std::make_unique<CustomerRepository>(_db);
    return *_customers;
}

OrdersPull &SyncWorker::_ordersPull()
{
    if (!_pullSteps)
        _pullSteps = std::make_unique<OrdersPull>(_api, _db, _customerRepository(), _clock);
    return *_pullSteps;
}

CatalogImport &SyncWorker::_catalogImport()
{
    if (!_catalog)
        _catalog = std::make_unique<CatalogImport>(_api, _db, _settings, _customerRepository(), _clock);
    return *_catalog;
}

QCoro::Task<SyncOutcome> SyncWorker::syncOnce()
{
    // A call during a cycle returns at once instead of waiting, so ok() here does not mean that
    // rows queued a moment ago have been sent.
    if (_running)
        co_return SyncOutcome::finished();
    // Nothing suspends between the test above and this line, so a second call on the same thread
    // cannot slip in. The guard lives in the coroutine frame and keeps the flag set across the
    // awaits of _runOnce.
    const RunningFlag running(_running);
    co_return co_await _runOnce();
}

QCoro::Task<SyncOutcome> SyncWorker::_runOnce()
{
    if (co_await _settings.offlineMode())
        co_return SyncOutcome::offline();

    std::optional<SyncOutcome> failure;
    try {
        co_await _exchange();
    } catch (const HttpError &error) {
        failure = error.status() == 401 ? SyncOutcome::refused() : SyncOutcome::failed(error.message());
    } catch (const std::exception &error) {
        failure = SyncOutcome::failed(describe(error));
    }
    if (failure) {
        const QString reason = failure->unauthorized() ? u"terminal refused"_s : failure->message().value_or(QString());
        // An unset _outage differs from any text, even an empty one, so the first failure is
        // logged. Ten timeouts with the same message give one line; a refusal after them gives a
        // second.
        if (_outage != reason) {
            qCInfo(lcSync).noquote() << "sync cycle ended early:" << reason
                                     << "(later cycles ending so are not logged)";
            _outage = reason;
        }
        ++_cyclesEndedEarly;
        co_return *failure;
    }
    if (_outage) {
        qCInfo(lcSync).noquote() << "sync cycles get through again after" << _cyclesEndedEarly << "ended early";
        _outage.reset();
        _cyclesEndedEarly = 0;
    }

    // Each step from here has its own handler, so a broken catalogue does not hold back the pull
    // or the purge, and the outcome is finished() either way.
    try {
        co_await _refreshCatalogIfChanged();
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "catalogue changes failed:" << describe(error);
    }
    // Stays true until a pull succeeds: a failed first pull is tried again as a full one in the
    // next cycle. The flag lives in memory, so a new worker starts with a full pull too.
    const bool full = !_pulledOnce;
    try {
        co_await _pull(full);
        _pulledOnce = true;
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "pull failed:" << describe(error);
    }
    try {
        co_await _maybePurge();
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "purge failed:" << describe(error);
    }
    co_return SyncOutcome::finished();
}

QCoro::Task<void> SyncWorker::_exchange()
{
    // Read once, before the heartbeat, so a revocation in the answer is judged against the member
    // the heartbeat named, not one who signed in meanwhile.
    const std::optional<Json> staff = co_await _settings.staff();
    const std::optional<qint64> staffId = staffIntegerIdOf(staff);

    const Json heartbeat = co_await _api.heartbeat(staffId);
    // Comes before the push because a reset empties the outbox; pushing first would send
    // operations the reset is about to discard.
    co_await applyServerReset(jsonMember(heartbeat, "orders_reset_at"));
    co_await _applyZantoActions(jsonMember(heartbeat, "zanto_actions"));
    co_await _handleStaffRevocation(jsonMember(heartbeat, "staff_session"), staff);
    // A ticket numbering change that cannot be sent stays pending and must not keep sales from
    // being pushed.
    try {
        co_await _flushPendingTicketNumberMode();
    } catch (const std::exception &error) {
        qCWarning(lcSync) << "pending ticket numbering not sent:" << describe(error);
    }
    co_await _pushDue();
}

QCoro::Task<bool> SyncWorker::applyServerReset(Json ordersResetAt)
{
    return _ordersPull().applyServerReset(std::move(ordersResetAt));
}

QCoro::Task<void> SyncWorker::applyPullPayload(Json payload)
{
    return _ordersPull().applyPullPayload(std::move(payload));
}

QCoro::Task<void> SyncWorker::refreshCatalog()
{
    return _catalogImport().refreshCatalog();
}

QCoro::Task<void> SyncWorker::_applyZantoActions(Json actions)
{
    if (!actions.is_object())
        co_return;
    Json config = co_await _settings.terminalConfig();
    if (TerminalConfig::applyDisplaySwitches(config, actions)) {
        co_await _settings.saveTerminalConfig(std::move(config));
    }
}

QCoro::Task<void> SyncWorker::_handleStaffRevocation(Json staffSession, std::optional<Json> staff)
{
    if (!staff || !staffSession.is_object() || jsonString(staffSession, "status") != u"revoked"_s)
        co_return;
    const std::optional<qint64> staffId = staffIntegerIdOf(staff);
    if (!staffId)
        co_return;
    const Json revokedId = jsonMember(staffSession, "staff_id");
    // A null id means whoever is signed in. Anything else must be the same JSON integer: with
    // member 12 signed in, 13 or "12" changes nothing here.
    if (!revokedId.is_null() && integerMember(staffSession, "staff_id") != staffId)
        co_return;

    // The shift is closed while the member is still stored. If that throws, the member stays
    // signed in, the callback is not run and the cycle ends early.
    co_await _orders.closeShift(false, *staffId);
    co_await _settings.clearStaff();
    const Json device = jsonMember(staffSession, "device");
    qCInfo(lcSync) << "signed-in member revoked by the back office; signed out";
    if (onStaffRevoked)
        onStaffRevoked(device.is_object() ? device : Json::object());
}

QCoro::Task<void> SyncWorker::_flushPendingTicketNumberMode()
{
    const std::optional<QString> pending = co_await _settings.pendingTicketNumberMode();
    if (!pending)
        co_return;
    // The server's answer is what gets stored, not the value asked for. The pending mark goes
    // last, so a failure in between makes the next cycle send the change again.
    const QString kept = co_await _api.updateTicketNumberMode(*pending);
    co_await _settings.setTicketNumberMode(kept);
    co_await _settings.clearPendingTicketNumberMode();
}

QCoro::Task<void> SyncWorker::_pushDue()
{
    const std::vector<OutboxData> due = co_await _outbox.pending();
    // Each payload is read once: what the reconciliation needs of it is kept with the operation.
    struct Pushed
    {
        QString operationUuid;
        QString type;
        std::optional<QString> clientUuid;
    };
    std::vector<Pushed> pushed;
    std::vector<QString> unreadable;
    Json operations = Json::array();
    for (const OutboxData &row : due) {
        const QByteArray text = row.payloadJson.toUtf8();
        Json payload = parseOutsideJson(text);
        if (!payload.is_object()) {
            // One unreadable row must not hold back every sale queued behind it.
            unreadable.push_back(row.operationUuid);
            continue;
        }
        // client_uuid has to be read before the payload is moved into the operation just below.
        pushed.push_back({row.operationUuid, row.type, jsonString(payload, "client_uuid")});
        operations.push_back(Json{{"uuid", toStd(row.operationUuid)},
                                  {"type", toStd(row.type)},
                                  {"payload", std::move(payload)}});
    }
    if (!unreadable.empty()) {
        const QDateTime now = _outbox.clock().nowUtc();
        // Recorded in a write of its own before the push, so these rows are marked even if the
        // request then fails.
        co_await RowsByKey::write(_db, [this, unreadable = std::move(unreadable), now](RowsByKey &keys) {
            for (const QString &uuid : unreadable)
                _outbox.markFailed(keys, uuid, u"Données de l'opération illisibles."_s, now);
        });
    }
    if (pushed.empty())
        co_return;

    // A failure here leaves the sent rows without a verdict. Should the server have taken them
    // already, sending them again can be answered with "duplicate", which counts as applied below.
    const Json results = co_await _api.push(std::move(operations));
    QHash<QString, Json> verdicts;
    for (const Json &entry : results) {
        // Thrown before any verdict is stored, so a malformed answer leaves the whole push
        // unrecorded.
        if (!entry.is_object())
            throw InvalidDataError(u"POST /sync/push: a result is not an object"_s);
        verdicts.insert(jsonString(entry, "uuid").value_or(QString()), entry);
    }

    // Every verdict of the push is recorded in one job and one transaction, in push order.
    struct Verdict
    {
        Pushed operation;
        Json entry;
        bool applied = false;
        QString error;
    };
    std::vector<Verdict> outcome;
    outcome.reserve(pushed.size());
    for (Pushed &operation : pushed) {
        const auto found = verdicts.constFind(operation.operationUuid);
        // An operation the server did not mention gets an empty entry, hence no status, and is
        // marked failed as an unexpected answer instead of being taken for applied.
        Json entry = found == verdicts.cend() ? Json::object() : *found;
        const QString status = jsonString(entry, "status").value_or(QString());
        const std::optional<QString> error = jsonString(entry, "error");
        Verdict verdict{std::move(operation), std::move(entry), false, {}};
        if (status == u"applied"_s || status == u"duplicate"_s)
            verdict.applied = true;
        else if (status == u"failed"_s)
            verdict.error = error.value_or(u"Échec serveur."_s);
        else
            verdict.error = error.value_or(u"Réponse serveur inattendue."_s);
        outcome.push_back(std::move(verdict));
    }
    // Orders a hub relays for other tills name no order here: when the index misses one, all the
    // push's are looked for beside the writer at once, not one job run each.
    RowsByKey::Confirmed batch;
    QStringList &orderKeys = batch.expected[OrdersTable::info().name];
    for (const Verdict &verdict : outcome)
        if (verdict.applied && verdict.operation.type == u"order.created"_s && verdict.operation.clientUuid)
            orderKeys << *verdict.operation.clientUuid;
    const QDateTime now = _outbox.clock().nowUtc();
    // Marking and reconciling share the transaction, so an operation is not stored as applied
    // without its effect on the local rows.
    co_await RowsByKey::write(_db, [this, outcome = std::move(outcome), now](RowsByKey &keys) {
        for (const Verdict &verdict : outcome) {
            const Pushed &operation = verdict.operation;
            if (verdict.applied) {
                _outbox.markApplied(keys, operation.operationUuid);
                _reconcile(keys, operation.type, operation.clientUuid, verdict.entry);
            } else {
                _outbox.markFailed(keys, operation.operationUuid, verdict.error, now);
            }
        }
    }, std::move(batch));
}

void SyncWorker::_reconcile(RowsByKey &keys, const QString &type, const std::optional<QString> &clientUuid,
                            const Json &entry) const
{
    Connection &connection = keys.connection();
    const std::optional<qint64> subjectId = integerMember(entry, "subject_id");
    if (type == u"session.closed"_s) {
        if (!subjectId)
            return;
        SessionsCompanion closed;
        closed.status = u"closed"_s;
        update(connection, _db.sessions(), closed, _db.sessions().id == *subjectId);
    } else if (type == u"day.closed"_s) {
        if (!subjectId)
            return;
        BusinessDaysCompanion closed;
        closed.status = u"closed"_s;
        update(connection, _db.businessDays(), closed, _db.businessDays().id == *subjectId);
    } else if (type == u"order.created"_s) {
        if (!clientUuid)
            return;
        // An order this till holds, its key entry lost or not, takes the server's id; on a hub, an
        // operation relayed for another till's order names no order here, and changes none.
        OrdersCompanion synced;
        // Unlike the closings above, a missing subject_id does not stop this: the order is looked
        // up by its client uuid and still marked synced.
        synced.serverId = subjectId;
        synced.serverNumber = integerMember(entry, "number");
        synced.synced = true;
        (void)keys.update(_db.orders(), *clientUuid, synced);
    }
}

QCoro::Task<void> SyncWorker::_refreshCatalogIfChanged()
{
    return _catalogImport()._refreshCatalogIfChanged();
}

QCoro::Task<void> SyncWorker::_pull(bool full)
{
    return _ordersPull()._pull(full);
}

QCoro::Task<void> SyncWorker::_maybePurge()
{
    const QDateTime now = _clock.nowUtc();
    if (const std::optional<QString> last = co_await readSyncState(_db, kLastPurgeAt)) {
        const QDateTime lastPurge = QDateTime::fromString(*last, Qt::ISODateWithMs);
        // Five hours after a purge, 18000 is below 21600 and nothing happens; after six hours the
        // purge runs. A missing or unreadable time purges right away.
        if (lastPurge.isValid() && lastPurge.secsTo(now) < purgeIntervalSeconds)
            co_return;
    }
    // 604800 seconds are seven days: at noon on the 15th, rows from before noon on the 8th may go.
    const QDateTime cutOff = now.addSecs(-purgeAgeSeconds);
    // Only operations the server accepted go: a failed one stays visible until someone handles it.
    co_await _outbox.purgeApplied(cutOff);
    co_await _db.deleteWhere(_db.printOutbox(),
                             _db.printOutbox().status == u"done"_s && _db.printOutbox().createdAt < cutOff);
    // Written last: if a delete throws, the old time stands and the next cycle tries again instead
    // of waiting six hours.
    co_await writeSyncState(_db, kLastPurgeAt, now.toUTC().toString(Qt::ISODate));
}

