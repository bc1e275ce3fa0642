/*
 * Runs the openssl command to write an EC key and a certificate into a temporary folder, reads
 * both into memory, and builds a server's TLS configuration from them. A failed step answers
 * nullopt, so a caller never holds half a pair.
 */
#include "support/test_certificate.h"

#include "core/crypto_lifetime.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

std::optional<TestCertificate> TestCertificate::make(const QString &commonName)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return std::nullopt;
    const QString keyPath = dir.filePath(u"key.pem"_s);
    const QString certPath = dir.filePath(u"cert.pem"_s);
    QProcess openssl;
    // The key is written unencrypted (-nodes), so QSslKey can read it without a passphrase; the
    // address goes into subjectAltName because clients that connect by IP look for it there.
    openssl.start(u"openssl"_s,
                  {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
                   u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-keyout"_s, keyPath,
                   u"-out"_s, certPath, u"-days"_s, u"2"_s, u"-subj"_s,
                   u"/O=Tillo Test/CN="_s + commonName, u"-addext"_s,
                   u"subjectAltName=IP:127.0.0.1"_s});
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0)
        return std::nullopt;
    QFile keyFile(keyPath);
    QFile certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Reading the certificate loads Qt's TLS, and with it libcrypto, as the till's first uses do.
    CryptoLifetime::keepUntilProcessEnd();
    TestCertificate made;
    made.certificatePem = certFile.readAll();
    made.certificate = QSslCertificate(made.certificatePem, QSsl::Pem);
    made.key = QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem);
    // Qt reports unreadable PEM as a null object rather than an error, so both are checked.
    if (made.certificate.isNull() || made.key.isNull())
        return std::nullopt;
    return made;
}

QSslConfiguration TestCertificate::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // Clients are not asked for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    return configuration;
}
