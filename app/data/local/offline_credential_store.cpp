/*
 * Signs members in offline from one storage entry per credential, with an index that names the
 * entries and holds the salt they share. Both find and remember load the index first and derive
 * the credential's digest name from its salt. Then find walks the entries for that name, while
 * remember clears the name from them, writes the new record and saves the index after it. Where
 * the older single map still exists, find falls back to it and remember takes the credential out
 * of it. The object itself holds only the three storage functions; the index is read anew by each
 * call.
 */
#include "data/local/offline_credential_store.h"

#include "core/errors.h"
#include "core/member_id.h"
#include "core/outside_json.h"
#include "data/local/crypto_library.h"
#include "data/local/offline_credentials.h"

#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>


using namespace Qt::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcOffline, "zanto.offline")

QString entryKey(const QString &member)
{
    return QString::fromLatin1(OfflineCredentialStore::kEntryPrefix) + member;
}

// The derivation is slow on purpose: off the UI thread.
QCoro::Task<std::string> digestNameOffThread(QByteArray material, QByteArray salt)
{
    // The closure owns its bytes, because it runs on a pool thread while this coroutine is
    // suspended.
    auto work = [material = std::move(material), salt]() mutable {
        WipedBytes wiped{std::move(material)};
        return OfflineCredentials::digestName(wiped.bytes, salt, OfflineCredentials::kRounds);
    };
    QFuture<std::string> future = QtConcurrent::run(std::move(work));
    co_return co_await future;
}

// Accepts the forms memberKeyOf produces: "unknown" or a signed 64-bit integer. The longest such
// number, -9223372036854775808, has 20 characters, so the length test refuses only longer
// spellings, such as one padded with zeros.
bool isMemberKey(const QString &key)
{
    if (key == u"unknown"_s)
        return true;
    bool ok = false;
    key.toLongLong(&ok);
    return ok && key.size() <= 20;
}

// A member key, alone or followed by "." and the number of one of the member's further credentials.
bool isEntryId(const QString &id)
{
    const qsizetype dot = id.indexOf(u'.');
    if (dot < 0)
        return isMemberKey(id);
    // The part after the first dot must be a number from 1 to 9999: "12.3" passes, while "12.0",
    // "12.10000" and "12.3.4" do not.
    bool ok = false;
    const int number = id.mid(dot + 1).toInt(&ok);
    return ok && number > 0 && number < 10000 && isMemberKey(id.left(dot));
}

// The dot belongs to the prefix: member "12" owns "12" and "12.1", but not "123" or "123.1".
bool isEntryOf(const QString &id, const QString &member)
{
    return id == member || id.startsWith(member + u'.');
}

// The member's first entry id that the index does not use yet.
QString freeEntryId(const QStringList &used, const QString &member)
{
    // With "12" and "12.1" in use the result is "12.2"; a gap left by a removed entry is filled
    // first.
    QString id = member;
    for (int number = 1; used.contains(id); ++number)
        id = member + u'.' + QString::number(number);
    return id;
}

} // namespace

OfflineCredentialStore::OfflineCredentialStore(Read read, Write write, Remove remove)
    : _read(std::move(read)), _write(std::move(write)), _remove(std::move(remove))
{
}

QString OfflineCredentialStore::memberKeyOf(const Json &staff)
{
    // Staff maps without a usable id share the key "unknown", so their entries become "unknown",
    // "unknown.1" and so on.
    const auto id = MemberId::ofIntegers(staff);
    return id ? QString::number(id->value) : u"unknown"_s;
}

QCoro::Task<OfflineCredentialStore::Index> OfflineCredentialStore::_readIndex()
{
    const std::optional<QString> text = co_await _read(QString::fromLatin1(kIndexKey));
    Index index;
    // Without a stored index the salt and the list stay empty: find goes straight to the older map
    // and remember starts a new index.
    if (!text)
        co_return index;
    const Json parsed = parseOutsideJson(*text);
    const Json &salt = jsonMember(parsed, "salt");
    if (salt.is_string()) {
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(salt.get<std::string>()),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        // A salt that is too short or not strict base64 stays empty, which both callers take as
        // having none.
        if (decoded && decoded.decoded.size() >= OfflineCredentials::kSaltBytes)
            index.salt = decoded.decoded;
    }
    // An index of the per-member layout lists its entries as "members": each is an entry still.
    const Json &entries = jsonMember(parsed, "entries");
    const Json &listed = entries.is_array() ? entries : jsonMember(parsed, "members");
    if (listed.is_array()) {
        for (const Json &entry : listed) {
            if (!entry.is_string())
                continue;
            const QString id = fromStd(entry.get<std::string>());
            // An accepted id becomes part of a storage key, so other text is dropped here. A
            // duplicate keeps its first place in the order.
            if (isEntryId(id) && !index.entries.contains(id))
                index.entries.append(id);
        }
    }
    co_return index;
}

QString OfflineCredentialStore::_indexText(const Index &index)
{
    // This text is both what gets stored and what remember measures against the size limit, so the
    // two cannot differ.
    Json entries = Json::array();
    for (const QString &id : index.entries)
        entries.push_back(toStd(id));
    return fromStd(Json{{"salt", index.salt.toBase64().toStdString()}, {"entries", entries}}.dump());
}

QCoro::Task<std::optional<Json>> OfflineCredentialStore::find(QString identifier, QString mode,
                                                               std::optional<QString> secret)
{
    std::optional<Json> found;
    const Index index = co_await _readIndex();
    // Without a salt or entries nothing could match, so the slow derivation is spared.
    if (!index.salt.isEmpty() && !index.entries.isEmpty()) {
        const std::string name = co_await digestNameOffThread(
                OfflineCredentials::credentialText(mode, identifier, secret), index.salt);
        // Most recent first: the members on shift now are found after the fewest reads.
        for (auto it = index.entries.crbegin(); it != index.entries.crend(); ++it) {
            const std::optional<QString> text = co_await _read(entryKey(*it));
            if (!text)
                continue;
            // The name is already derived, so each entry costs one read and a plain lookup by key.
            if (auto staff = OfflineCredentials::fromText(*text).staffUnder(name)) {
                found = std::move(staff);
                break;
            }
        }
    }
    if (found)
        co_return found;

    const std::optional<QString> legacy = co_await _read(QString::fromLatin1(kLegacyKey));
    if (!legacy || legacy->isEmpty())
        co_return std::nullopt;
    // Records in the older map carry salts of their own, so the name derived above is of no use
    // here: each record needs its own slow derivation, hence the pool thread.
    auto work = [text = *legacy, identifier, mode, secret] {
        return OfflineCredentials::fromText(text).find(mode, identifier, secret);
    };
    QFuture<std::optional<Json>> future = QtConcurrent::run(std::move(work));
    co_return co_await future;
}

QCoro::Task<bool> OfflineCredentialStore::remember(QString identifier, QString mode, Json staff,
                                                   std::optional<QString> secret, QDateTime savedAtUtc)
{
    Index index = co_await _readIndex();
    // The salt is drawn once and stored with the index at the end. If the record is refused below,
    // the new salt is dropped with it, as nothing has been named by it in storage yet.
    if (index.salt.isEmpty()) {
        index.salt = QByteArray(OfflineCredentials::kSaltBytes, '\0');
        if (!CryptoLibrary::randomBytes(index.salt))
            throw ZantoError(u"Cannot draw a salt for the offline sign-in records"_s);
    }
    const std::string name = co_await digestNameOffThread(OfflineCredentials::credentialText(mode, identifier, secret),
                                                          index.salt);

    // The record is built in an empty map of its own, so the size test concerns this credential
    // alone. A refusal comes before the first write and leaves the storage as it was.
    OfflineCredentials record;
    if (!record.store(name, staff, savedAtUtc, index.salt, OfflineCredentials::kRounds)) {
        qCWarning(lcOffline) << "The staff record is too large to be kept for offline sign-in";
        co_return false;
    }
    const QString member = memberKeyOf(staff);

    // The credential's earlier record, whoever it signed in, gives way to this one; every other
    // record stays, so a member's PIN still signs in after an e-mail sign-in and the reverse.
    QString id;
    // The loop walks a copy of the list, because removals below change index.entries.
    for (const QString &other : QStringList(index.entries)) {
        const std::optional<QString> text = co_await _read(entryKey(other));
        if (!text)
            continue;
        auto records = OfflineCredentials::fromText(*text);
        if (!records.erase(name))
            continue;
        // An entry that still holds other records is rewritten without this one. An emptied entry
        // of the same member lends its id to the new record; any other emptied entry is removed.
        // So a credential that moves from member 7 to member 12 leaves "7" and takes the first
        // free id of 12.
        if (records.size() > 0) {
            co_await _write(entryKey(other), records.toText());
        } else if (id.isEmpty() && isEntryOf(other, member)) {
            id = other;
        } else {
            co_await _remove(entryKey(other));
            index.entries.removeAll(other);
        }
    }
    if (id.isEmpty())
        id = freeEntryId(index.entries, member);

    co_await _write(entryKey(id), record.toText());
    // The id moves to the end, the most recent place: signing in by "12" turns 12, 7, 12.1 into 7,
    // 12.1, 12.
    index.entries.removeAll(id);
    index.entries.append(id);
    // The index itself must fit one entry: the credentials used longest ago give way.
    while (index.entries.size() > 1
           && _indexText(index).toUtf8().size() > OfflineCredentials::kMaxStoredBytes) {
        // The first id is the one signed in longest ago, and the loop's lower bound of one keeps
        // the entry just written. With a 16-byte salt, 359 ids of four characters fill the 2,560
        // bytes exactly; one more pushes out the oldest.
        const QString oldest = index.entries.takeFirst();
        co_await _remove(entryKey(oldest));
    }
    // Saved after the entries, so the index names the new record only once it is written. Until
    // then the stored index may still name entries removed above, which readers skip as missing.
    co_await _write(QString::fromLatin1(kIndexKey), _indexText(index));

    // An older version's single map: this credential's record there is outdated now.
    const std::optional<QString> legacy = co_await _read(QString::fromLatin1(kLegacyKey));
    if (legacy && !legacy->isEmpty()) {
        const QByteArray material = OfflineCredentials::credentialText(mode, identifier, secret);
        // The result has three meanings: none leaves the older map untouched, an empty text
        // removes it, and other text replaces it.
        auto work = [text = *legacy, material]() -> std::optional<QString> {
            WipedBytes wiped{material};
            auto records = OfflineCredentials::fromText(text);
            // A map with no valid record left counts as empty even when nothing was erased, so an
            // unreadable one is removed too.
            if (!records.eraseCredential(wiped.bytes) && records.size() > 0)
                return std::nullopt;
            return records.size() == 0 ? QString() : records.toText();
        };
        QFuture<std::optional<QString>> future = QtConcurrent::run(std::move(work));
        const std::optional<QString> updated = co_await future;
        if (updated && updated->isEmpty()) {
            co_await _remove(QString::fromLatin1(kLegacyKey));
        } else if (updated) {
            co_await _write(QString::fromLatin1(kLegacyKey), *updated);
        }
    }
    co_return true;
}
