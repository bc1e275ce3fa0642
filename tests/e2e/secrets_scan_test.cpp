// ctest-label: e2e
// After a run that pairs the terminal, signs a member in by PIN, sells and syncs, no secret of that
// run (terminal token, pairing secret, staff token, PIN) appears in any file the run left: the
// data folder, the database with its WAL and shared-memory files, the logs, the temporary folder
// and the home folder, as raw bytes, UTF-16 or base64. The run happens in a child of this program
// inside a private D-Bus session with its own unlocked gnome-keyring, as the start script gives a
// machine without a desktop keyring, so secrets go to the real protected storage.
#include "core/http_client_factory.h"
#include "data/local/order_inputs.h"
#include "data/local/orders_repository.h"
#include "data/local/settings_repository.h"
#include "data/local/zanto_database.h"
#include "data/sync/sync_worker.h"
#include "demo/fake_back_office.h"
#include "providers.h"
#include "support/wait_until.h"
#include "support/background_work_settle.h"
#include "support/await.h"
#include "ui/sign_in/pairing_controller.h"
#include "ui/sign_in/sign_in_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr char kChildMarker[] = "ZANTO_SECRETS_CHILD";

QString randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char &c : raw)
        c = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toHex());
}

// The forms a secret could take in a file: its bytes, UTF-16 both ways, and base64 in each of the
// three alignments (the characters that depend on neighbouring bytes left out), both alphabets.
QList<QByteArray> formsOf(const QString &secret)
{
    const QByteArray raw = secret.toUtf8();
    QList<QByteArray> forms{raw};
    QByteArray little;
    QByteArray big;
    for (const QChar c : secret) {
        little.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
        big.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
    }
    forms << little << big;
    for (int shift = 0; shift < 3; ++shift) {
        const QByteArray padded = QByteArray(shift, '\0') + raw;
        for (const auto option : {QByteArray::Base64Encoding, QByteArray::Base64UrlEncoding}) {
            QByteArray encoded = padded.toBase64(option | QByteArray::OmitTrailingEquals);
            const qsizetype head = shift == 0 ? 0 : shift + 1; // characters mixing the filler bytes
            const qsizetype whole = (padded.size() / 3) * 4;   // characters of complete groups only
            encoded = encoded.mid(head, whole - head);
            if (encoded.size() >= 8)
                forms << encoded;
        }
    }
    return forms;
}

struct Hit
{
    QString file;
    QString what;
};

QList<Hit> scan(const QString &root, const QHash<QString, QString> &secrets)
{
    QList<Hit> hits;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (auto secret = secrets.cbegin(); secret != secrets.cend(); ++secret) {
            for (const QByteArray &form : formsOf(secret.value())) {
                if (bytes.contains(form)) {
                    hits.append({QDir(root).relativeFilePath(path), secret.key()});
                    break;
                }
            }
        }
    }
    return hits;
}

QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

TEST(SecretsScan, NoSecretOfARunIsLeftInAnyFile)
{
    if (qEnvironmentVariableIsSet(kChildMarker))
        GTEST_SKIP() << "runs in the parent only";
    const QString dbusRun = QStandardPaths::findExecutable(u"dbus-run-session"_s);
    const QString daemon = QStandardPaths::findExecutable(u"gnome-keyring-daemon"_s);
    if (dbusRun.isEmpty() || daemon.isEmpty())
        GTEST_SKIP() << "dbus-run-session or gnome-keyring-daemon is not installed "
                        "(scripts/install_deps.sh installs them)";

    // Secrets of this run only, long enough that no other byte of the files matches them by chance.
    QHash<QString, QString> secrets;
    secrets[u"terminal token"_s] = u"tz-"_s + randomHex(24);
    secrets[u"pairing secret"_s] = u"ps-"_s + randomHex(24);
    secrets[u"staff token"_s] = u"st-"_s + randomHex(24);
    QString pin;
    for (int i = 0; i < 8; ++i)
        pin.append(QChar(u'0' + QRandomGenerator::system()->bounded(10)));
    secrets[u"PIN"_s] = pin;

    FakeBackOffice backOffice;
    ASSERT_TRUE(backOffice.start());
    backOffice.issuedTerminalToken = secrets[u"terminal token"_s];
    backOffice.requireTerminalToken(secrets[u"terminal token"_s]);
    backOffice.pairingStatus = u"paired"_s; // approved as soon as it is asked
    backOffice.acceptedPin = pin;
    backOffice.signInAnswer = Json{{"staff", {{"id", 7}, {"name", "Amina"}, {"role", "cashier"}, {"work_mode", "direct"}}},
                                   {"staff_token", toStd(secrets[u"staff token"_s])}};
    backOffice.setRoute("POST", u"/pair"_s, [&](const RecordedRequest &, const auto &) {
        return FakeReply::json({{"uuid", "pairing-scan"},
                                {"code", "482913"},
                                {"pair_url", toStd(backOffice.origin() + u"/pair/pairing-scan"_s)},
                                {"secret", toStd(secrets[u"pairing secret"_s])}});
    });

    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir folder(root.path());
    for (const char *name : {"home", "data", "tmp", "run", "logs"})
        ASSERT_TRUE(folder.mkpath(QString::fromLatin1(name)));
    QFile::setPermissions(folder.filePath(u"run"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildMarker), u"1"_s);
    env.insert(u"HOME"_s, folder.filePath(u"home"_s));
    env.insert(u"XDG_DATA_HOME"_s, folder.filePath(u"home/.local/share"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, folder.filePath(u"home/.config"_s));
    env.insert(u"XDG_CACHE_HOME"_s, folder.filePath(u"home/.cache"_s));
    env.insert(u"XDG_RUNTIME_DIR"_s, folder.filePath(u"run"_s));
    env.insert(u"TMPDIR"_s, folder.filePath(u"tmp"_s));
    env.insert(u"TILLO_ZANTO_DATA_DIR"_s, folder.filePath(u"data"_s));
    env.insert(u"ZANTO_SCAN_ORIGIN"_s, backOffice.origin());
    env.insert(u"ZANTO_SCAN_COPY"_s, folder.filePath(u"data-while-open"_s));
    // The PIN reaches the child as a person's typing would: never through a file.
    env.insert(u"ZANTO_SCAN_PIN"_s, pin);
    env.remove(u"DBUS_SESSION_BUS_ADDRESS"_s);

    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(dbusRun, {u"--"_s, u"sh"_s, u"-c"_s,
                          u"printf 'throw-away' | \"$1\" --unlock --components=secrets >/dev/null 2>&1; "
                          "exec \"$0\" --gtest_filter='SecretsScanChild.*'"_s,
                          QCoreApplication::applicationFilePath(), daemon});
    ASSERT_TRUE(child.waitForStarted(10000));
    // The back office lives in this process: keep its event loop turning while the child runs.
    const bool finished = waitUntil([&] { return child.state() == QProcess::NotRunning; }, 120000);
    if (!finished) {
        child.kill();
        child.waitForFinished(5000);
    }
    const QByteArray output = child.readAll();
    {
        // Everything the run wrote to its console is one of its logs.
        QFile log(folder.filePath(u"logs/terminal-output.log"_s));
        ASSERT_TRUE(log.open(QIODevice::WriteOnly));
        log.write(output);
    }
    ASSERT_TRUE(finished) << "the run did not finish";
    ASSERT_EQ(child.exitCode(), 0) << output.toStdString();
    ASSERT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();

    // The run used every secret where it belongs: in the requests to the back office.
    ASSERT_FALSE(backOffice.requestsTo("POST", u"/pair/pairing-scan/claim"_s).isEmpty());
    ASSERT_FALSE(backOffice.requestsTo("POST", u"/login"_s).isEmpty());
    const auto pushes = backOffice.requestsTo("POST", u"/sync/push"_s);
    ASSERT_FALSE(pushes.isEmpty()) << "the sale was never pushed";
    EXPECT_EQ(pushes.last().header("Authorization"), "Bearer " + secrets[u"terminal token"_s].toLatin1());
    EXPECT_EQ(pushes.last().header("X-Staff-Token"), secrets[u"staff token"_s].toLatin1());

    const QStringList files = filesUnder(root.path());
    for (const QString &expected : {u"data/tillo_zanto.sqlite"_s, u"data-while-open/tillo_zanto.sqlite-wal"_s,
                                    u"data-while-open/tillo_zanto.sqlite-shm"_s})
        EXPECT_TRUE(files.contains(expected)) << expected.toStdString() << " not among\n"
                                              << files.join(u'\n').toStdString();
    // The secrets went to the keyring's own (encrypted) file, not to a fallback.
    EXPECT_TRUE(std::any_of(files.cbegin(), files.cend(),
                            [](const QString &file) { return file.startsWith(u"home/.local/share/keyrings/"_s); }))
        << files.join(u'\n').toStdString();

    QStringList found;
    for (const Hit &hit : scan(root.path(), secrets))
        found << hit.what + u" in "_s + hit.file;
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString() << "\nfiles scanned:\n"
                                 << files.join(u'\n').toStdString();
}

TEST(SecretsScan, TheScanFindsEachFormOfASecret)
{
    if (qEnvironmentVariableIsSet(kChildMarker))
        GTEST_SKIP() << "runs in the parent only";
    const QString secret = u"tz-"_s + randomHex(24);
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QByteArray utf16;
    for (const QChar c : secret)
        utf16.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
    const QList<QByteArray> plants = {
        QByteArray("x" + secret.toUtf8() + "y"),
        "\x01\x02" + utf16,
        "{\"v\":\"" + QByteArray("a" + secret.toUtf8()).toBase64() + "\"}",
        QByteArray("ab" + secret.toUtf8()).toBase64(QByteArray::Base64UrlEncoding),
        secret.toUtf8().toBase64(),
    };
    for (qsizetype i = 0; i < plants.size(); ++i) {
        QFile file(QDir(root.path()).filePath(QString::number(i)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(37, '.') + plants[i] + QByteArray(11, '.'));
    }
    EXPECT_EQ(scan(root.path(), {{u"token"_s, secret}}).size(), plants.size());
}

// The run itself, inside the private keyring session: the container's own protected storage (the
// real keyring), its own database in the data folder, the pairing and sign-in controllers of the
// screens, one sale and one sync cycle.
TEST(SecretsScanChild, PairSignInSellAndSync)
{
    if (!qEnvironmentVariableIsSet(kChildMarker))
        GTEST_SKIP() << "runs inside the private keyring session only";
    ServiceContainer::Overrides overrides;
    overrides.terminalUuid = u"5d2c9e1a-0b7f-4c3d-9e8a-6f1b2c3d4e5f"_s;
    overrides.config = AppConfig{qEnvironmentVariable("ZANTO_SCAN_ORIGIN")};
    auto services = std::make_unique<ServiceContainer>(overrides);

    PairingScreenDeps pairingOptions;
    pairingOptions.pollInterval = std::chrono::milliseconds(50);
    PairingController pairing(*services, pairingOptions);
    await(pairing._start());
    ASSERT_TRUE(waitUntil([&] { return pairing.isPaired(); })) << "never paired";
    pairing.close();
    ASSERT_TRUE(await(services->settings().token()).has_value());

    SignInController signIn(*services);
    const SignInOutcome outcome = await(signIn._submit(qEnvironmentVariable("ZANTO_SCAN_PIN"), {}, {}));
    ASSERT_EQ(outcome.kind, SignInOutcome::Kind::SignedIn);

    OrderInput sale;
    CartLine line;
    line.menuItemId = 3;
    line.name = u"Tajine"_s;
    line.unitPriceCents = 6500;
    sale.items.push_back(line);
    sale.preparationPrintMode = u"local"_s;
    sale.waiterId = 7;
    PaymentOutcome payment;
    payment.cashCents = 6500;
    sale.applyPayment(payment);
    (void)await(services->orders().createOrder(sale));
    const SyncOutcome synced = await(services->syncWorker().syncOnce());
    ASSERT_TRUE(synced.ok()) << synced.message().value_or(QString()).toStdString();

    // The database as it stands while the terminal runs, its WAL and shared memory included: a
    // clean close would fold the WAL into the main file and delete both.
    const QDir data(qEnvironmentVariable("TILLO_ZANTO_DATA_DIR"));
    const QString copy = qEnvironmentVariable("ZANTO_SCAN_COPY");
    ASSERT_TRUE(QDir().mkpath(copy));
    for (const QString &name : data.entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::copy(data.filePath(name), QDir(copy).filePath(name))) << name.toStdString();

    // Work the sign-in left running (the catalogue refresh) ends before the services go.
    ASSERT_TRUE(waitForBackgroundWork(*services));
    for (int i = 0; i < 4; ++i)
        await(services->database().run([](Connection &) { return 0; }));
    services.reset();
}
