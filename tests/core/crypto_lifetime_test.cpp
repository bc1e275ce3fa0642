#include "support/wait_until.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// libcrypto's clean-up at exit frees every thread's state, while a worker that used libcrypto may
// still be ending: Qt's waits return before a thread's very end, where the thread frees its own.
// Whichever part of the till uses libcrypto first, and on whatever thread, that clean-up must
// never be registered.
TEST(CryptoLifetime, NoFirstUseOfLibcryptoLeavesItsCleanUpToRunAtExit)
{
    for (const QString &use : {u"trust"_s, u"local-network-client"_s, u"offline-digest"_s, u"hub-node"_s}) {
        QProcess probe;
        probe.start(QStringLiteral(ZANTO_CRYPTO_EXIT_PROBE), {use});
        ASSERT_TRUE(waitUntil([&] { return probe.state() == QProcess::NotRunning; })) << use.toStdString();
        const std::string said = probe.readAllStandardOutput().toStdString();
        EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit) << use.toStdString();
        EXPECT_EQ(probe.exitCode(), 0) << use.toStdString() << ": " << probe.readAllStandardError().toStdString();
        EXPECT_EQ(said, "libcrypto kept its state to the end\n") << use.toStdString();
    }
}
