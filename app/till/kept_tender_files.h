#pragma once

#include "core/json.h"

#include <QString>

#include <vector>

// The tenders taken and not recorded yet, one small file each in a folder of their own beside the
// database: a payment is on the disk before the first attempt to write it, so neither a database
// refusing writes nor the process's end can lose it, and the next start reads it back. A spare
// file keeps room ahead, given back when a disk full to the last byte refuses a tender's file.
class KeptTenderFiles final
{
public:
    static constexpr qint64 kReserveBytes = 256 * 1024;

    // The folder is made when missing; the spare room is taken now if it can be.
    explicit KeptTenderFiles(QString folder);

    [[nodiscard]] const QString &folder() const { return _folder; }

    // Written whole and synced under key (a UUID) before it returns; raises FileSystemError when
    // even the spare room gives no place for it.
    void write(const QString &key, const Json &document);
    // The tender is recorded: its file goes, and the spare room is taken again.
    void remove(const QString &key);
    // Every tender kept, oldest file name first. A file that cannot be read is left where it is and
    // logged, naming it.
    [[nodiscard]] std::vector<Json> readAll() const;

private:
    [[nodiscard]] QString _path(const QString &key) const;
    [[nodiscard]] bool _tryWrite(const QString &path, const QByteArray &bytes) const;
    void _takeReserve() const;
    void _syncFolder() const;

    QString _folder;
};
