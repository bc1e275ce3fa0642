#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// Offline sign-in records in protected storage, one entry per credential so that every member
// keeps offline sign-in by each PIN and e-mail they used: a Windows credential holds at most
// 2,560 bytes, far too few for a whole team.
//
// - "zanto_offline_index": {"salt": base64, "entries": [entry ids, least recently signed in
//   first]}. The installation's salt: one slow derivation finds a credential among all entries.
//   An index written before records were kept per credential names its entries "members".
// - "zanto_offline_credential_<entry>": one credential's record (OfflineCredentials text), the one
//   of its last online sign-in. The entry id is the member's id, with ".1", ".2"... for the
//   member's further credentials. Only a newer sign-in by the same credential replaces it.
// - "zanto_offline_credentials": an older version's single map, still searched; a credential's
//   record there goes when that credential signs in online again.
//
// Reads and writes go through the given functions (the settings repository's secret access).
class OfflineCredentialStore final
{
public:
    using Read = std::function<QCoro::Task<std::optional<QString>>(QString key)>;
    using Write = std::function<QCoro::Task<void>(QString key, QString value)>;
    using Remove = std::function<QCoro::Task<void>(QString key)>;

    static constexpr const char *kIndexKey = "zanto_offline_index";
    static constexpr const char *kEntryPrefix = "zanto_offline_credential_";
    static constexpr const char *kLegacyKey = "zanto_offline_credentials";

    OfflineCredentialStore(Read read, Write write, Remove remove);

    [[nodiscard]] QCoro::Task<std::optional<Json>> find(QString identifier, QString mode,
                                                        std::optional<QString> secret);
    // False when the record cannot be kept (a staff map too large for one entry).
    QCoro::Task<bool> remember(QString identifier, QString mode, Json staff,
                               std::optional<QString> secret, QDateTime savedAtUtc);

    // The member key of a staff session map: its id, or "unknown" without one.
    [[nodiscard]] static QString memberKeyOf(const Json &staff);

private:
    struct Index
    {
        QByteArray salt;
        QStringList entries;
    };
    QCoro::Task<Index> _readIndex();
    [[nodiscard]] static QString _indexText(const Index &index);

    Read _read;
    Write _write;
    Remove _remove;
};
