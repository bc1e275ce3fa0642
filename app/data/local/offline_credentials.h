#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// A map of offline sign-in records as one secure-store entry holds it: a JSON object whose member
// names are salted, slow digests of a credential and whose values hold the staff session map that
// the credential signed in. Deriving is slow on purpose; callers run the lookups off the UI thread.
//
// One entry must fit the Windows credential store (2,560 bytes): OfflineCredentialStore keeps one
// entry per credential; a map of several records (an older version's single entry) drops its oldest
// records when it would not fit.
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

    [[nodiscard]] int size() const { return static_cast<int>(_records.size()); }

    // The digest name of a credential under one salt and number of rounds (slow).
    [[nodiscard]] static std::string digestName(const QByteArray &material, const QByteArray &salt,
                                                int rounds);
    // The staff map of the record under a digest name, or none.
    [[nodiscard]] std::optional<Json> staffUnder(const std::string &name) const;
    // Sets the record under `name` (made from `material` with `salt`), alone or beside the others.
    // False (and nothing changed) when the map would not fit one store entry.
    bool store(const std::string &name, const Json &staff, const QDateTime &savedAtUtc,
               const QByteArray &salt, int rounds);
    bool erase(const std::string &name);
    // Drops the records of the credential; true when any went.
    bool eraseCredential(const QByteArray &material);

    // Mode and identifier trimmed and lower-cased, the secret trimmed, joined by NUL characters.
    [[nodiscard]] static QByteArray credentialText(const QString &mode, const QString &identifier,
                                                   const std::optional<QString> &secret);
    // PBKDF2-HMAC-SHA256, 32 bytes.
    [[nodiscard]] static QByteArray derive(const QByteArray &material, const QByteArray &salt,
                                           int rounds);

private:
    [[nodiscard]] static bool matches(const std::string &name, const Json &record,
                                      const QByteArray &material);
    Json _records = Json::object();
};
