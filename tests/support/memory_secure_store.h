#pragma once

#include "data/local/secure_store.h"

#include <QMap>
#include <QString>

// The secure store of unit tests: a map in memory, with switches that make each kind of operation
// fail the way an unavailable keyring does.
class MemorySecureStore final : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    void failReads(bool fail) { _failReads = fail; }
    void failWrites(bool fail) { _failWrites = fail; }
    void failRemoves(bool fail) { _failRemoves = fail; }
    void failAll(bool fail) { _failReads = _failWrites = _failRemoves = fail; }

    QMap<QString, QString> values;
    int writes = 0;

private:
    bool _failReads = false;
    bool _failWrites = false;
    bool _failRemoves = false;
};
