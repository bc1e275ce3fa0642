#pragma once

#include "data/local/secure_store.h"

#include <chrono>
#include <memory>

// The production secure store: the platform keyring through QtKeychain (Windows credential store,
// Secret Service on Linux). Never falls back to a plain file: without a keyring every operation
// fails with a SecureStoreError. The jobs run on a thread of their own, the answers come back to
// the caller's.
class KeychainSecureStore final : public SecureStore
{
public:
    // Well inside the application's 30-second start limit, so that a keyring that does not answer
    // (stuck on an unlock prompt, a hung daemon) fails with its own error, not the start time-out.
    static constexpr auto kDefaultTimeout = std::chrono::seconds(5);

    explicit KeychainSecureStore(QString service = QStringLiteral("Tillo ZANTO"),
                                 std::chrono::milliseconds timeout = kDefaultTimeout);

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key) override;
    [[nodiscard]] QCoro::Task<void> write(QString key, QString value) override;
    [[nodiscard]] QCoro::Task<void> remove(QString key) override;

    [[nodiscard]] const QString &service() const noexcept { return _service; }

private:
    QString _service;
    std::chrono::milliseconds _timeout;
    // Jobs that timed out and still run: while any does, the keyring is taken as not answering and
    // every further operation fails at once instead of waiting again.
    std::shared_ptr<int> _unanswered = std::make_shared<int>(0);
};
