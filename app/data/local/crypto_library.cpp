/*
 * Routes the offline sign-in's cryptography through one table of OpenSSL function pointers, linked
 * directly on Windows and resolved on first use elsewhere. Each public method asks functions() for
 * that table, so no setup call is needed beforehand. Without a table the methods that return a
 * result answer false, while wiping falls back to a plain loop.
 */
#include "data/local/crypto_library.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>
#include <openssl/rand.h>

#ifndef Q_OS_WIN
#include "core/crypto_lifetime.h"
#include "core/late_library.h"

#include <QLoggingCategory>
#endif

namespace {

// The types come from the OpenSSL declarations themselves. The Windows table is filled by
// position, so its initialiser must keep this field order.
struct Functions
{
    decltype(&::PKCS5_PBKDF2_HMAC) pbkdf2 = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::RAND_bytes) randomBytes = nullptr;
    decltype(&::CRYPTO_memcmp) memcmp = nullptr;
    decltype(&::OPENSSL_cleanse) cleanse = nullptr;
};

#ifdef Q_OS_WIN

const Functions *functions()
{
    static const Functions linked{&::PKCS5_PBKDF2_HMAC, &::EVP_sha256, &::RAND_bytes, &::CRYPTO_memcmp,
                                  &::OPENSSL_cleanse};
    return &linked;
}

#else

Q_LOGGING_CATEGORY(lcCrypto, "zanto.crypto")

// Loaded once for the life of the process (never unloaded: the library keeps threads and
// handlers of its own); null when it or one of its functions is missing, reported once.
const Functions *functions()
{
    // The static's initialiser runs once, even when several threads arrive together. A null result
    // is kept too, so a failed load is not tried again.
    static const Functions *const loaded = [] {
        CryptoLifetime::keepUntilProcessEnd();
        // The version the headers were built for, so the functions match the declarations.
        return LateLibrary::load<Functions>(
            QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR, lcCrypto(), "the cryptography library",
            [](LateLibrary &library, Functions &found) {
                library.resolve(found.pbkdf2, "PKCS5_PBKDF2_HMAC");
                library.resolve(found.sha256, "EVP_sha256");
                library.resolve(found.randomBytes, "RAND_bytes");
                library.resolve(found.memcmp, "CRYPTO_memcmp");
                library.resolve(found.cleanse, "OPENSSL_cleanse");
            });
    }();
    return loaded;
}

#endif

} // namespace

bool CryptoLibrary::pbkdf2Sha256(const QByteArray &material, const QByteArray &salt, int rounds,
                                 QByteArray &out)
{
    const Functions *crypto = functions();
    // The caller sizes `out` beforehand, because its size is the number of bytes asked for: 32
    // bytes in, 32 derived bytes out.
    if (!crypto || out.isEmpty())
        return false;
    return crypto->pbkdf2(material.constData(), static_cast<int>(material.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          static_cast<int>(salt.size()), rounds, crypto->sha256(),
                          static_cast<int>(out.size()), reinterpret_cast<unsigned char *>(out.data()))
        == 1;
}

bool CryptoLibrary::randomBytes(QByteArray &out)
{
    const Functions *crypto = functions();
    // Only 1 means success; RAND_bytes can also return -1, which a plain truth test would accept.
    return crypto && crypto->randomBytes(reinterpret_cast<unsigned char *>(out.data()), static_cast<int>(out.size())) == 1;
}

bool CryptoLibrary::equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    const Functions *crypto = functions();
    // Sizes are compared first because CRYPTO_memcmp reads the same number of bytes from both
    // sides.
    return crypto && a.size() == b.size()
        && crypto->memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

void CryptoLibrary::wipe(QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (const Functions *crypto = functions()) {
        crypto->cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
        return;
    }
    // Writes through a volatile pointer must be carried out, even when the buffer is never read
    // again.
    volatile char *data = bytes.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        data[i] = 0;
}
