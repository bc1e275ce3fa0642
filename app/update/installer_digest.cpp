/*
 * Computes the SHA-256 of an installer file and compares it with the digest its release announces.
 * The comparison first turns down a blank digest or a path that is not a file, then awaits the
 * hash, which a worker thread computes.
 */
#include "installer_digest.h"

#include "core/errors.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <optional>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcInstallerDigest, "zanto.update.digest")

QString InstallerDigest::expected(const AppRelease &release)
{
    // toHex writes lower-case digits, so a digest announced in capitals has to be lowered to
    // compare equal.
    return release.sha256.trimmed().toLower();
}

QCoro::Task<QString> InstallerDigest::of(QString file)
{
    // Hashing a large installer takes seconds: it runs on a worker, never on the UI thread.
    QFuture<std::optional<QString>> future = QtConcurrent::run([file]() -> std::optional<QString> {
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly))
            return std::nullopt;
        QCryptographicHash hash(QCryptographicHash::Sha256);
        if (!hash.addData(&input))
            return std::nullopt;
        return QString::fromLatin1(hash.result().toHex());
    });
    // The worker reports failure as an empty optional; the exception is raised here, after the
    // await.
    const std::optional<QString> digest = co_await future;
    if (!digest)
        throw FileSystemError(u"Cannot read "_s + QFileInfo(file).fileName());
    co_return *digest;
}

QCoro::Task<bool> InstallerDigest::matches(QString file, AppRelease release)
{
    const QString wanted = expected(release);
    if (wanted.isEmpty() || !QFileInfo(file).isFile())
        co_return false;
    QString actual;
    try {
        actual = co_await of(file);
    } catch (...) {
        // Every exception ends as false, so the caller cannot tell an unreadable file from a
        // differing digest except through the log.
        qCInfo(lcInstallerDigest).noquote() << "an unreadable installer is not verified:" << currentFailureText();
        co_return false;
    }
    co_return actual == wanted;
}
