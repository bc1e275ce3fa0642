#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The offline sign-in records kept in the secure store under "zanto_offline_credentials": a JSON
// object whose member names are salted, slow digests of a credential and whose values hold the
// staff session map that the credential signed in. Deriving is slow on purpose; callers run the
// lookups off the UI thread.
//
// The whole map must fit in one entry of the Windows credential store (2,560 bytes), so the oldest
// records give way to newer ones when it would not.
class OfflineCredentials final
{
public:
    static constexpr int kRounds = 100000;
    static constexpr int kMaxRounds = 2000000;
    static constexpr int kSaltBytes = 16;
    static constexpr qsizetype kMaxStoredBytes = 2560;

    // Reads a stored map; text that does not decode, and every record that does not have the
    // expected shape, is left out. Never fails.
    [[nodiscard]] static OfflineCredentials fromText(const QString &text);
    [[nodiscard]] QString toText() const;

    // The staff session map of the record matching the credential, or none.
    [[nodiscard]] std::optional<Json> find(const QString &mode, const QString &identifier,
                                           const std::optional<QString> &secret) const;

    // Replaces any record of the same credential and appends the new one, dropping the oldest
    // records while the map is too large. False (and nothing changed) when the record alone
    // cannot be stored.
    bool remember(const QString &mode, const QString &identifier,
                  const std::optional<QString> &secret, const Json &staff,
                  const QDateTime &savedAtUtc);

    [[nodiscard]] int size() const { return static_cast<int>(m_records.size()); }

    // Mode and identifier trimmed and lower-cased, the secret trimmed, joined by NUL characters.
    [[nodiscard]] static QByteArray credentialText(const QString &mode, const QString &identifier,
                                                   const std::optional<QString> &secret);
    // PBKDF2-HMAC-SHA256, 32 bytes.
    [[nodiscard]] static QByteArray derive(const QByteArray &material, const QByteArray &salt,
                                           int rounds);

private:
    [[nodiscard]] static bool matches(const std::string &name, const Json &record,
                                      const QByteArray &material);
    Json m_records = Json::object();
};
