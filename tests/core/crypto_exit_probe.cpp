// Usage: crypto_exit_probe <trust | local-network-client | offline-digest | hub-node>
// Uses libcrypto for the first time the way one part of the till does, where the till does it (a
// pool thread or the UI thread), waits for that work and ends. A handler registered with atexit
// before libcrypto is loaded runs after any clean-up libcrypto registered there, and prints whether
// that clean-up ran: it frees every thread's state while Qt's threads may still be ending.
#include "core/http_client_factory.h"
#include "data/local/crypto_library.h"
#include "data/local/zanto_database.h"
#include "data/p2p/p2p_node.h"
#include "data/sync/outbox_repository.h"

#include <QCoreApplication>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/crypto.h>
#include <openssl/opensslv.h>

#include <cstdio>
#include <cstdlib>

#include <dlfcn.h>

namespace {

void reportCleanUp()
{
    // Looked up without loading: a use that never loaded libcrypto proves nothing.
    void *library = dlopen("libcrypto.so." QT_STRINGIFY(OPENSSL_VERSION_MAJOR), RTLD_NOW | RTLD_NOLOAD);
    if (!library) {
        std::printf("libcrypto was never loaded\n");
    } else {
        // Once libcrypto has cleaned up, it refuses to be initialised again.
        const auto initialise = reinterpret_cast<decltype(&::OPENSSL_init_crypto)>(dlsym(library, "OPENSSL_init_crypto"));
        std::printf(initialise(0, nullptr) == 1 ? "libcrypto kept its state to the end\n"
                                                                       : "libcrypto cleaned up at exit\n");
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    std::atexit(reportCleanUp);
    QCoreApplication app(argc, argv);
    const QString use = QCoreApplication::arguments().value(1);
    // No system roots: the embedded ones alone take the trust store through libcrypto.
    HttpClientFactory factory([] { return QList<QSslCertificate>(); });
    if (use == QStringLiteral("trust")) {
        (void)factory.serverSecurityContext();
    } else if (use == QStringLiteral("local-network-client")) {
        (void)HttpClientFactory::createLocalNetworkClient();
    } else if (use == QStringLiteral("offline-digest")) {
        QtConcurrent::run([] {
            QByteArray digest(32, '\0');
            return CryptoLibrary::pbkdf2Sha256("1234", "salt", 1000, digest);
        }).waitForFinished();
    } else if (use == QStringLiteral("hub-node")) {
        ZantoDatabase database(_openConnection());
        OutboxRepository outbox(database);
        P2PNodeOptions options;
        options.bindAddress = QHostAddress::LocalHost;
        options.port = 0;
        P2PNode node(outbox, QStringLiteral("hub"), QStringLiteral("Caisse"), QStringLiteral("hub"), options);
        (void)node.start(QStringLiteral("secret"));
        node.stop();
        database.close();
    } else {
        std::fprintf(stderr, "unknown use: %s\n", qPrintable(use));
        return 2;
    }
    return 0;
}
