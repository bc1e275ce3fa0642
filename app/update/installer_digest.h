#pragma once

#include "app_release.h"

#include <QString>

#include <QCoro/QCoroTask>

// The SHA-256 check of installer files against the digest their release announced.
class InstallerDigest final
{
public:
    // The SHA-256 of the whole file in lower-case hex, read as a stream on a worker thread; fails
    // when the file cannot be read.
    [[nodiscard]] static QCoro::Task<QString> of(QString file);
    // True when the release announces a digest and the file exists and has it.
    [[nodiscard]] static QCoro::Task<bool> matches(QString file, AppRelease release);
    // A release's digest as compared: trimmed, lower case.
    [[nodiscard]] static QString expected(const AppRelease &release);
};
