#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

#include <optional>

// A self-signed certificate for 127.0.0.1, made at test time with the openssl command.
struct TestCertificate
{
    QSslCertificate certificate;
    QSslKey key;
    QByteArray certificatePem;

    // None when openssl is missing or fails.
    static std::optional<TestCertificate> make(const QString &commonName);
    [[nodiscard]] QSslConfiguration serverConfiguration() const;
};
