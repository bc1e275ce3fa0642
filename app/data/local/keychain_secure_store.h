#pragma once

#include "data/local/secure_store.h"

#include <chrono>

namespace QKeychain {
class Job;
}

// The production secure store: the platform keyring through QtKeychain (Windows credential store,
// Secret Service on Linux). Never falls back to a plain file: without a keyring every operation
// fails with a SecureStoreError.
class KeychainSecureStore final : public SecureStore
{
public:
    static constexpr auto kDefaultTimeout = std::chrono::seconds(30);

    explicit KeychainSecureStore(QString service = QStringLiteral("Tillo ZANTO"),
                                 std::chrono::milliseconds timeout = kDefaultTimeout);

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<void> remove(QString key) override;

    [[nodiscard]] const QString &service() const noexcept { return m_service; }

private:
    QString m_service;
    std::chrono::milliseconds m_timeout;
};
