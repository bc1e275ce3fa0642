#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh data folder for one test: TILLO_ZANTO_DATA_DIR points at it while the object lives.
class TempDataDir
{
public:
    TempDataDir();
    ~TempDataDir();
    TempDataDir(const TempDataDir &) = delete;
    TempDataDir &operator=(const TempDataDir &) = delete;

    [[nodiscard]] QString path() const { return _dir.path(); }
    [[nodiscard]] QString filePath(const QString &name) const { return _dir.filePath(name); }

private:
    QTemporaryDir _dir;
    QByteArray _previous;
    bool _hadPrevious = false;
};
