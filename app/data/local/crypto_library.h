#pragma once

#include <QByteArray>

#include <cstddef>

// The few OpenSSL functions the offline sign-in records use. Elsewhere than on Windows the library
// is loaded at the first call, not with the application: nothing before the first screen needs
// it, and it is among the largest the application would otherwise load at start.
class CryptoLibrary final
{
public:
    // PBKDF2 with HMAC-SHA-256 into `out` (its size is the digest's); false on any failure,
    // including a library that cannot be loaded.
    [[nodiscard]] static bool pbkdf2Sha256(const QByteArray &material, const QByteArray &salt,
                                           int rounds, QByteArray &out);
    // Fills `out` with random bytes from the library's generator; false on failure.
    [[nodiscard]] static bool randomBytes(QByteArray &out);
    // Compares in a time that does not depend on where the two differ; false on any failure.
    [[nodiscard]] static bool equalInConstantTime(const QByteArray &a, const QByteArray &b);
    // Overwrites `bytes` with zeros in a way the compiler cannot leave out; works without the
    // library too.
    static void wipe(QByteArray &bytes);
};

// Credential bytes that are wiped when they go out of scope.
struct WipedBytes
{
    QByteArray bytes;
    ~WipedBytes() { CryptoLibrary::wipe(bytes); }
};
