#include "data/local/offline_credential_store.h"

#include "core/errors.h"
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

// The credential bytes, wiped when no longer needed.
struct Material
{
    QByteArray bytes;
    ~Material() { CryptoLibrary::wipe(bytes); }
};

// The derivation is slow on purpose: off the UI thread.
QCoro::Task<std::string> digestNameOffThread(QByteArray material, QByteArray salt)
{
    auto work = [material = std::move(material), salt]() mutable {
        Material wiped{std::move(material)};
        return OfflineCredentials::digestName(wiped.bytes, salt, OfflineCredentials::kRounds);
    };
    QFuture<std::string> future = QtConcurrent::run(std::move(work));
    co_return co_await future;
}

bool isMemberKey(const QString &key)
{
    if (key == u"unknown"_s)
        return true;
    bool ok = false;
    key.toLongLong(&ok);
    return ok && key.size() <= 20;
}

} // namespace

OfflineCredentialStore::OfflineCredentialStore(Read read, Write write, Remove remove)
    : m_read(std::move(read)), m_write(std::move(write)), m_remove(std::move(remove))
{
}

QString OfflineCredentialStore::memberKeyOf(const Json &staff)
{
    const auto id = OfflineCredentials::staffIdOf(staff);
    return id ? QString::number(*id) : u"unknown"_s;
}

QCoro::Task<OfflineCredentialStore::Index> OfflineCredentialStore::_readIndex()
{
    const std::optional<QString> text = co_await m_read(QString::fromLatin1(kIndexKey));
    Index index;
    if (!text)
        co_return index;
    const Json parsed = parseOutsideJson(*text);
    const Json &salt = jsonMember(parsed, "salt");
    if (salt.is_string()) {
        const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(salt.get<std::string>()),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (decoded && decoded.decoded.size() >= OfflineCredentials::kSaltBytes)
            index.salt = decoded.decoded;
    }
    const Json &members = jsonMember(parsed, "members");
    if (members.is_array()) {
        for (const Json &member : members) {
            if (!member.is_string())
                continue;
            const QString key = fromStd(member.get<std::string>());
            if (isMemberKey(key) && !index.members.contains(key))
                index.members.append(key);
        }
    }
    co_return index;
}

QString OfflineCredentialStore::_indexText(const Index &index)
{
    Json members = Json::array();
    for (const QString &member : index.members)
        members.push_back(toStd(member));
    return fromStd(Json{{"salt", index.salt.toBase64().toStdString()}, {"members", members}}.dump());
}

QCoro::Task<std::optional<Json>> OfflineCredentialStore::find(QString identifier, QString mode,
                                                               std::optional<QString> secret)
{
    std::optional<Json> found;
    const Index index = co_await _readIndex();
    if (!index.salt.isEmpty() && !index.members.isEmpty()) {
        const std::string name = co_await digestNameOffThread(
                OfflineCredentials::credentialText(mode, identifier, secret), index.salt);
        for (const QString &member : index.members) {
            const std::optional<QString> text = co_await m_read(entryKey(member));
            if (!text)
                continue;
            if (auto staff = OfflineCredentials::fromText(*text).staffUnder(name)) {
                found = std::move(staff);
                break;
            }
        }
    }
    if (found)
        co_return found;

    const std::optional<QString> legacy = co_await m_read(QString::fromLatin1(kLegacyKey));
    if (!legacy || legacy->isEmpty())
        co_return std::nullopt;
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
    if (index.salt.isEmpty()) {
        index.salt = QByteArray(OfflineCredentials::kSaltBytes, '\0');
        if (!CryptoLibrary::randomBytes(index.salt))
            throw ZantoError(u"Cannot draw a salt for the offline sign-in records"_s);
    }
    const std::string name = co_await digestNameOffThread(OfflineCredentials::credentialText(mode, identifier, secret),
                                                          index.salt);

    // The member's one record: the one of this online sign-in.
    OfflineCredentials entry;
    if (!entry.store(name, staff, savedAtUtc, index.salt, OfflineCredentials::kRounds)) {
        qCWarning(lcOffline) << "The staff record is too large to be kept for offline sign-in";
        co_return false;
    }
    const QString member = memberKeyOf(staff);

    // The same credential now signs in this member only.
    for (const QString &other : QStringList(index.members)) {
        if (other == member)
            continue;
        const std::optional<QString> text = co_await m_read(entryKey(other));
        if (!text)
            continue;
        auto records = OfflineCredentials::fromText(*text);
        if (!records.erase(name))
            continue;
        if (records.size() == 0) {
            co_await m_remove(entryKey(other));
            index.members.removeAll(other);
        } else {
            co_await m_write(entryKey(other), records.toText());
        }
    }

    co_await m_write(entryKey(member), entry.toText());
    index.members.removeAll(member);
    index.members.append(member);
    // The index itself must fit one entry: the members who signed in longest ago give way.
    while (index.members.size() > 1
           && _indexText(index).toUtf8().size() > OfflineCredentials::kMaxStoredBytes) {
        const QString oldest = index.members.takeFirst();
        co_await m_remove(entryKey(oldest));
    }
    co_await m_write(QString::fromLatin1(kIndexKey), _indexText(index));

    // An older version's single map: this member's records and this credential's are outdated.
    const std::optional<QString> legacy = co_await m_read(QString::fromLatin1(kLegacyKey));
    if (legacy && !legacy->isEmpty()) {
        const auto staffId = OfflineCredentials::staffIdOf(staff);
        const QByteArray material = OfflineCredentials::credentialText(mode, identifier, secret);
        auto work = [text = *legacy, material, staffId]() -> std::optional<QString> {
            Material wiped{material};
            auto records = OfflineCredentials::fromText(text);
            if (!records.eraseCredentialOrMember(wiped.bytes, staffId) && records.size() > 0)
                return std::nullopt;
            return records.size() == 0 ? QString() : records.toText();
        };
        QFuture<std::optional<QString>> future = QtConcurrent::run(std::move(work));
        const std::optional<QString> updated = co_await future;
        if (updated && updated->isEmpty()) {
            co_await m_remove(QString::fromLatin1(kLegacyKey));
        } else if (updated) {
            co_await m_write(QString::fromLatin1(kLegacyKey), *updated);
        }
    }
    co_return true;
}
