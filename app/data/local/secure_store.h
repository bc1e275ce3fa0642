#pragma once

#include "core/errors.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The store cannot be reached or refused the operation. The message names the key and the cause,
// never the value.
class SecureStoreError : public ZantoError
{
public:
    using ZantoError::ZantoError;
};

// Text values under text keys, kept in the operating system's protected storage. Every failure is
// a SecureStoreError; a missing key is no failure (read gives none, remove does nothing).
class SecureStore
{
public:
    virtual ~SecureStore() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    [[nodiscard]] virtual QCoro::Task<void> write(QString key, QString value) = 0;
    [[nodiscard]] virtual QCoro::Task<void> remove(QString key) = 0;
};
