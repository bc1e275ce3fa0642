/*
 * Fetches the system's root certificates as one PEM text, by a PowerShell script on Windows and by
 * reading a bundle file elsewhere. The factory at the end picks the way at compile time, and
 * callers only await the text or none. Neither way parses what it got, so a present text may still
 * be empty.
 */
#include "root_certificate_source.h"

#include "process_runner.h"

#include <QFile>
#include <QLoggingCategory>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

using namespace Qt::StringLiterals;

Q_DECLARE_LOGGING_CATEGORY(lcTrust)

PowerShellRootCertificateSource::PowerShellRootCertificateSource(
    ProcessRunner &runner, QString powershellProgram, std::chrono::milliseconds timeout)
    : _runner(runner), _program(std::move(powershellProgram)), _timeout(timeout)
{
}

QString PowerShellRootCertificateSource::script()
{
    // Each certificate's raw bytes become Base64 between PEM marker lines, and all lines are
    // joined with newlines. Errors on single items are passed over silently, so the rest is still
    // printed. Nothing removes duplicates: a certificate listed by both stores appears twice.
    return u"$ErrorActionPreference = 'SilentlyContinue'\n"
           u"$pem = foreach ($c in (Get-ChildItem Cert:\\LocalMachine\\Root, Cert:\\CurrentUser\\Root)) {\n"
           u"  '-----BEGIN CERTIFICATE-----'\n"
           u"  [Convert]::ToBase64String($c.RawData, 'InsertLineBreaks')\n"
           u"  '-----END CERTIFICATE-----'\n"
           u"}\n"
           u"$pem -join \"`n\"\n"_s;
}

QCoro::Task<std::optional<QString>> PowerShellRootCertificateSource::exportPem()
{
    // Without a profile, the user's own start-up scripts cannot print into the PEM text;
    // non-interactive mode makes a prompt fail instead of waiting for an answer.
    const QStringList arguments{u"-NoProfile"_s, u"-NonInteractive"_s, u"-Command"_s, script()};
    ProcessResult result;
    try {
        result = co_await _runner.run(_program, arguments, _timeout);
    } catch (const ProcessError &error) {
        // The process runs on without the extra roots.
        qCWarning(lcTrust).noquote() << "the system's extra roots were not exported:" << error.message();
        co_return std::nullopt;
    }
    // Whatever was printed before a failing exit is dropped, so a partial export is not passed on.
    if (result.exitCode != 0)
        co_return std::nullopt;
    co_return QString::fromUtf8(result.standardOutput);
}

PemBundleRootCertificateSource::PemBundleRootCertificateSource(QString path)
    : _path(std::move(path))
{
}

QCoro::Task<std::optional<QString>> PemBundleRootCertificateSource::exportPem()
{
    // Read and decoded on a pool thread: the bundle is a few hundred kilobytes, read at start-up
    // while the UI thread has its own work before the first screen.
    QFuture<std::optional<QString>> reading = QtConcurrent::run([path = _path]() -> std::optional<QString> {
        // The lambda owns a copy of the path, so the pool thread touches no member of the source.
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll());
    });
    co_return co_await reading;
}

std::unique_ptr<RootCertificateSource> makePlatformRootCertificateSource()
{
#ifdef Q_OS_WIN
    // No time-out is passed, so the constructor's default of ten seconds applies.
    return std::make_unique<PowerShellRootCertificateSource>(
        SystemProcessRunner::instance(),
        windowsSystemToolPath(u"WindowsPowerShell/v1.0/powershell.exe"_s));
#else
    // Covers every platform but Windows; where this file does not exist, the export gives none.
    return std::make_unique<PemBundleRootCertificateSource>(
        u"/etc/ssl/certs/ca-certificates.crt"_s);
#endif
}
