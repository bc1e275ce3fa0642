/*
 * Holds offline sign-in records in a JSON object and checks, searches and changes them in memory;
 * reading and writing the storage is left to the caller, through fromText and toText. Records are
 * reached in two ways. With the credential itself, find, remember and eraseCredential derive a
 * digest for each record from that record's own salt and rounds, which costs one slow derivation
 * per record. With a digest name made beforehand, staffUnder, store and erase go straight to the
 * key and derive nothing.
 */
#include "data/local/offline_credentials.h"

#include "core/errors.h"
#include "core/outside_json.h"
#include "data/local/crypto_library.h"


#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDigestBytes = 32;

// Matches what toHex writes for a 32-byte digest: 64 characters, lower case only. Lookups compare
// names as text, so an upper-case spelling would not be found.
bool isDigestName(const std::string &name)
{
    return name.size() == kDigestBytes * 2
        && std::all_of(name.begin(), name.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Decoding is strict: a stray character refuses the whole salt instead of being skipped, which
// would yield a different salt and so a different digest.
std::optional<QByteArray> saltOf(const Json &record)
{
    const auto it = record.find("salt");
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(it->get<std::string>()),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() < OfflineCredentials::kSaltBytes)
        return std::nullopt;
    return decoded.decoded;
}

std::optional<int> roundsOf(const Json &record)
{
    const auto it = record.find("rounds");
    if (it == record.end() || !it->is_number_integer())
        return std::nullopt;
    // Read as a 64-bit value and range-checked before narrowing to int. The upper bound also
    // limits how long one stored record can keep a derivation running.
    const auto rounds = it->get<long long>();
    if (rounds < OfflineCredentials::kRounds || rounds > OfflineCredentials::kMaxRounds)
        return std::nullopt;
    return static_cast<int>(rounds);
}

bool isValidRecord(const std::string &name, const Json &record)
{
    if (!isDigestName(name) || !record.is_object())
        return false;
    // The staff map must be an object here because find and staffUnder later take it without
    // checking. The saved_at field is not required.
    const auto staff = record.find("staff");
    return staff != record.end() && staff->is_object() && saltOf(record) && roundsOf(record);
}

} // namespace

OfflineCredentials OfflineCredentials::fromText(const QString &text)
{
    OfflineCredentials credentials;
    const Json parsed = parseOutsideJson(text);
    if (parsed.is_discarded() || !parsed.is_object())
        return credentials;
    for (const auto &[name, record] : parsed.items()) {
        if (isValidRecord(name, record))
            credentials._records[name] = record;
    }
    return credentials;
}

QString OfflineCredentials::toText() const
{
    // An empty map gives "{}" and not an empty text, so callers that want to remove an emptied
    // entry must ask size().
    return fromStd(_records.dump());
}

// Mode "PIN", identifier " 12 " and secret "0007" give "pin", NUL, "12", NUL, "0007". The
// separators keep "ab" with "c" apart from "a" with "bc". A missing secret and a blank one give
// the same text. Stored names depend on these exact bytes, so any change to the normalisation
// makes existing records unfindable.
QByteArray OfflineCredentials::credentialText(const QString &mode, const QString &identifier,
                                              const std::optional<QString> &secret)
{
    QString text = mode.trimmed().toLower();
    text += QChar(u'\0');
    text += identifier.trimmed().toLower();
    text += QChar(u'\0');
    if (secret)
        text += secret->trimmed();
    return text.toUtf8();
}

QByteArray OfflineCredentials::derive(const QByteArray &material, const QByteArray &salt,
                                      int rounds)
{
    QByteArray out(kDigestBytes, '\0');
    // Failure throws, so a buffer that was not filled is never taken for a digest.
    if (!CryptoLibrary::pbkdf2Sha256(material, salt, rounds, out))
        throw ZantoError(u"Cannot derive the offline sign-in digest"_s);
    return out;
}

bool OfflineCredentials::matches(const std::string &name, const Json &record,
                                 const QByteArray &material)
{
    // Checked again because store accepts salt and rounds as given; a record outside the limits
    // simply does not match.
    const auto salt = saltOf(record);
    const auto rounds = roundsOf(record);
    if (!salt || !rounds)
        return false;
    const QByteArray expected = QByteArray::fromHex(QByteArray::fromStdString(name));
    const QByteArray actual = derive(material, *salt, *rounds);
    return CryptoLibrary::equalInConstantTime(expected, actual);
}

std::optional<Json> OfflineCredentials::find(const QString &mode, const QString &identifier,
                                             const std::optional<QString> &secret) const
{
    const WipedBytes material{credentialText(mode, identifier, secret)};
    std::optional<Json> found;
    // Every record is derived, found or not, so the time taken says nothing about which matched.
    for (const auto &[name, record] : _records.items()) {
        // The call to matches must stand first: with the test of found before it, the derivations
        // after a hit would be skipped and the time would show where the match was.
        if (matches(name, record, material.bytes) && !found)
            found = record.at("staff");
    }
    return found;
}

bool OfflineCredentials::remember(const QString &mode, const QString &identifier,
                                  const std::optional<QString> &secret, const Json &staff,
                                  const QDateTime &savedAtUtc)
{
    const WipedBytes material{credentialText(mode, identifier, secret)};
    QByteArray salt(kSaltBytes, '\0');
    if (!CryptoLibrary::randomBytes(salt))
        throw ZantoError(u"Cannot draw a salt for the offline sign-in record"_s);
    // With a fresh salt for every record, the same credential gets a new name each time. Its
    // earlier record cannot be looked up by name and is found by deriving below.
    const std::string name = derive(material.bytes, salt, kRounds).toHex().toStdString();

    Json record = Json::object();
    // Anything but an object becomes an empty object, so the record still passes isValidRecord
    // when read back.
    record["staff"] = staff.is_object() ? staff : Json::object();
    record["saved_at"] = toStd(savedAtUtc.toUTC().toString(Qt::ISODate));
    record["salt"] = salt.toBase64().toStdString();
    record["rounds"] = kRounds;

    // The new record is measured alone before the map is touched, so a refusal changes nothing.
    Json alone = Json::object();
    alone[name] = record;
    if (static_cast<qsizetype>(alone.dump().size()) > kMaxStoredBytes)
        return false;

    // Names are gathered first and erased afterwards, because erasing during the walk would
    // invalidate its iterator.
    std::vector<std::string> stale;
    for (const auto &[existing, value] : _records.items()) {
        if (matches(existing, value, material.bytes))
            stale.push_back(existing);
    }
    for (const auto &existing : stale)
        _records.erase(existing);
    _records[name] = std::move(record);
    while (static_cast<qsizetype>(_records.dump().size()) > kMaxStoredBytes)
        _records.erase(_records.begin());
    return true;
}

std::string OfflineCredentials::digestName(const QByteArray &material, const QByteArray &salt, int rounds)
{
    // The hex form is the key used in the map, so the result can go directly to store, staffUnder
    // and erase.
    return derive(material, salt, rounds).toHex().toStdString();
}

std::optional<Json> OfflineCredentials::staffUnder(const std::string &name) const
{
    const auto it = _records.find(name);
    if (it == _records.end())
        return std::nullopt;
    // The field is there in every record, since fromText, remember and store each see to it.
    return it->at("staff");
}

bool OfflineCredentials::store(const std::string &name, const Json &staff, const QDateTime &savedAtUtc,
                               const QByteArray &salt, int rounds)
{
    Json record = Json::object();
    record["staff"] = staff.is_object() ? staff : Json::object();
    record["saved_at"] = toStd(savedAtUtc.toUTC().toString(Qt::ISODate));
    record["salt"] = salt.toBase64().toStdString();
    record["rounds"] = rounds;
    // The change is made on a copy that replaces the map only if it fits.
    Json next = _records;
    next[name] = std::move(record);
    // Unlike remember, this drops no other record to make room. For a map of one record with a
    // 16-byte salt, 100000 rounds and a 20-character time, the rest takes 163 bytes, which leaves
    // 2,397 for the staff map.
    if (static_cast<qsizetype>(next.dump().size()) > kMaxStoredBytes)
        return false;
    _records = std::move(next);
    return true;
}

bool OfflineCredentials::erase(const std::string &name)
{
    return _records.erase(name) > 0;
}

bool OfflineCredentials::eraseCredential(const QByteArray &material)
{
    std::vector<std::string> stale;
    // The walk goes on after a hit, as one credential may stand under several names, one for each
    // salt.
    for (const auto &[name, record] : _records.items()) {
        if (matches(name, record, material))
            stale.push_back(name);
    }
    for (const auto &name : stale)
        _records.erase(name);
    return !stale.empty();
}

