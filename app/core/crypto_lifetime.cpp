#include "core/crypto_lifetime.h"

#ifndef Q_OS_WIN
#include "core/late_library.h"

#include <openssl/crypto.h>
#include <openssl/opensslv.h>
#endif

void CryptoLifetime::keepUntilProcessEnd()
{
#ifndef Q_OS_WIN
    static const bool kept = [] {
        LateLibrary library(QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
        decltype(&::OPENSSL_init_crypto) initialise = nullptr;
        library.resolve(initialise, "OPENSSL_init_crypto");
        // A library that cannot be loaded is used by nobody: Qt's TLS and the offline records
        // report it themselves, and there is no clean-up to keep from running.
        return initialise && initialise(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    }();
    (void)kept;
#endif
}
