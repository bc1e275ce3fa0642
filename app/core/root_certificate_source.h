#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class ProcessRunner;

// Where the system keeps root certificates beyond those the TLS library knows (on Windows, the
// machine's and the current user's root stores). Gives their PEM text, or none on any failure.
class RootCertificateSource
{
public:
    virtual ~RootCertificateSource() = default;
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> exportPem() = 0;
};

// Exports both Windows root stores with PowerShell; at most the time-out, then nothing.
class PowerShellRootCertificateSource final : public RootCertificateSource
{
public:
    PowerShellRootCertificateSource(ProcessRunner &runner, QString powershellProgram,
                                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
    [[nodiscard]] QCoro::Task<std::optional<QString>> exportPem() override;

    [[nodiscard]] static QString script();

private:
    ProcessRunner &_runner;
    QString _program;
    std::chrono::milliseconds _timeout;
};

// Reads a PEM bundle file, the system store of Linux distributions.
class PemBundleRootCertificateSource final : public RootCertificateSource
{
public:
    explicit PemBundleRootCertificateSource(QString path);
    [[nodiscard]] QCoro::Task<std::optional<QString>> exportPem() override;

private:
    QString _path;
};

[[nodiscard]] std::unique_ptr<RootCertificateSource> makePlatformRootCertificateSource();
