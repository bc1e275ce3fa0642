/*
 * Runs UpdateService against a local fake server and a temporary folder, following an installer
 * from request to verified file. A download first looks for a good installer on disk, then for a
 * ".part" file to resume, and asks the server for what is missing; the digest decides whether the
 * result is kept. Server faults stand in for broken transfers, and files written beforehand for
 * earlier attempts. The later tests cover how a version becomes a file name and how the folder is
 * listed, which need no server.
 */
#include "support/await.h"
#include "core/http_failure.h"
#include "support/fake_update_server.h"
#include "update/update_exception.h"
#include "update/update_service.h"
#include "support/io_wait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

using namespace Qt::StringLiterals;

namespace {

const QString kPath = u"/files/setup.exe"_s;

// Gives the same bytes on each run, starting 7, 38, 69. The pattern repeats after 251 bytes, so a
// part joined at a wrong offset shows up unless the shift is a multiple of 251.
QByteArray payload(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7) % 251);
    return bytes;
}

QString sha(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// ASSERT_TRUE leaves this helper, not the calling test, which goes on after a failed open with the
// failure recorded.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so a missing installer also fails a comparison with
// the payload.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each test gets its own server, folder and payload, so files and faults do not carry over.
// Services made within one test share the folder and the server.
class UpdateDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override { server.setFile(kPath, bytes); }

    std::unique_ptr<UpdateService> service()
    {
        UpdateServiceOptions options;
        options.downloadDirectory = dir.path();
        // Short enough for the stalled transfer to time out within the test; ioWait adapts the
        // figure.
        options.downloadReceiveTimeout = std::chrono::milliseconds(ioWait(1500));
        return std::make_unique<UpdateService>(server.origin(), options);
    }

    // A negative size means the payload's real size, while 0 is passed on as "not announced".
    // Without a digest the right one is used, in capitals and with trailing blanks, so the
    // downloads also show that neither matters. An empty but not null digest is kept as given.
    AppRelease release(qint64 size = -1, const QString &digest = {})
    {
        AppRelease r;
        r.version = u"1.4.0"_s;
        r.buildNumber = 15;
        r.url = server.urlFor(kPath);
        r.sha256 = digest.isNull() ? sha(bytes).toUpper() + u"  "_s : digest;
        r.size = size < 0 ? bytes.size() : size;
        return r;
    }

    // The "+" between version and build becomes "_" in the file name; the partial file adds its
    // suffix to the full name.
    QString installer() const { return dir.filePath(u"tillo-zanto-1.4.0_15.exe"_s); }
    QString part() const { return installer() + u".part"_s; }

    int fileRequests() const { return static_cast<int>(server.requestsFor(kPath).size()); }

    FakeUpdateServer server;
    QTemporaryDir dir;
    QByteArray bytes = payload(200000);
};

} // namespace

TEST_F(UpdateDownloadTest, DownloadsVerifiesAndWritesTheSidecar)
{
    auto client = service();
    QList<double> progress;
    const QString file = await(client->download(release(), [&](double f) { progress.append(f); }));
    EXPECT_EQ(file, installer());
    EXPECT_EQ(read(file), bytes);
    EXPECT_FALSE(QFile::exists(part()));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 1.0);
    // Progress may repeat a value but never goes back.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    const auto request = server.requestsFor(kPath).first();
    // A compressed body would make the received length differ from the announced size and put
    // resume offsets out of step with the file.
    EXPECT_EQ(request.header("accept-encoding"), "identity");
    EXPECT_FALSE(request.hasHeader("range"));

    const Json sidecar = Json::parse(read(file + u".json"_s).toStdString());
    std::vector<std::string> keys;
    for (auto it = sidecar.begin(); it != sidecar.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"release", "downloaded_at", "size"}));
    EXPECT_EQ(sidecar["size"], bytes.size());
    EXPECT_EQ(AppRelease::fromJson(sidecar["release"]), release());
    EXPECT_TRUE(await(client->verify(file, release())));
}

TEST_F(UpdateDownloadTest, ADownloadedInstallerIsListedWithTheReleaseItWasDownloadedFor)
{
    auto client = service();
    // Versions that change when read: "vv1.0" becomes "v1.0". If the sidecar gave back another
    // version, the listed release would lead to another file name and the installer would not be
    // found again.
    for (const char *version : {"1.4.0 +15", "v 1.4.1", "vv1.0", "2.0+7"}) {
        Json announced = Json::object();
        announced["version"] = version;
        announced["url"] = toStd(server.urlFor(kPath));
        announced["sha256"] = toStd(sha(bytes));
        announced["size"] = bytes.size();
        const AppRelease wanted = AppRelease::fromJson(announced);
        const QString file = await(client->download(wanted, [](double) {}));
        EXPECT_EQ(file, client->artifactFile(wanted)) << version;
        bool listed = false;
        for (const DownloadedArtifact &artifact : client->downloadedArtifacts()) {
            if (artifact.file != file)
                continue;
            listed = true;
            EXPECT_EQ(artifact.release, wanted) << version;
            EXPECT_EQ(client->artifactFile(artifact.release), file) << version;
        }
        EXPECT_TRUE(listed) << version;
    }
}

TEST_F(UpdateDownloadTest, BlankDigestFailsBeforeAnyRequestAndNeverVerifies)
{
    auto client = service();
    for (const QString &digest : {u""_s, u"   "_s}) {
        try {
            await(client->download(release(-1, digest)));
            FAIL() << "a release without digest must not download";
        } catch (const UpdateException &failure) {
            EXPECT_EQ(failure.message(), u"SHA-256 mismatch"_s);
        }
    }
    // The digest is checked for being blank before the network is used, so a release that could
    // never be verified costs no transfer.
    EXPECT_EQ(server.requests().size(), 0);
    // Even the right bytes on disk do not pass without a digest to compare them with.
    write(installer(), bytes);
    EXPECT_FALSE(await(client->verify(installer(), release(-1, u""_s))));
}

TEST_F(UpdateDownloadTest, AGoodInstallerOnDiskIsReusedAndABadOneFetchedAgain)
{
    auto client = service();
    write(installer(), bytes);
    QList<double> progress;
    EXPECT_EQ(await(client->download(release(), [&](double f) { progress.append(f); })), installer());
    // Reuse still reports completion once, so a progress display ends at full although nothing was
    // fetched.
    EXPECT_EQ(progress, QList<double>{1.0});
    EXPECT_EQ(fileRequests(), 0);
    EXPECT_FALSE(QFile::exists(installer() + u".json"_s)) << "a reused installer keeps its sidecar as it was";

    // An existing file is not enough: its content has to match, else it is replaced by a new
    // download.
    write(installer(), "tampered");
    EXPECT_EQ(await(client->download(release())), installer());
    EXPECT_EQ(fileRequests(), 1);
    EXPECT_EQ(read(installer()), bytes);
}

TEST_F(UpdateDownloadTest, ResumesAPartialDownloadWithARange)
{
    write(part(), bytes.left(70000));
    auto client = service();
    QList<double> progress;
    await(client->download(release(), [&](double f) { progress.append(f); }));
    ASSERT_EQ(fileRequests(), 1);
    EXPECT_EQ(server.requestsFor(kPath).first().header("range"), "bytes=70000-");
    EXPECT_EQ(read(installer()), bytes);
    ASSERT_FALSE(progress.isEmpty());
    // The kept bytes count as done, so of 200000 bytes the first report is at least 0.35 rather
    // than near 0.
    EXPECT_GE(progress.first(), 70000.0 / bytes.size());
}

TEST_F(UpdateDownloadTest, PartialFileOfTheWrongSizeOrExactSize)
{
    auto client = service();
    // Longer than the announced size, the part cannot be the start of this file, so it is not
    // resumed and the whole file is requested.
    write(part(), bytes + "extra");
    await(client->download(release()));
    EXPECT_FALSE(server.requestsFor(kPath).first().hasHeader("range")) << "an oversized part starts over";
    EXPECT_EQ(read(installer()), bytes);

    // The finished installer has to go first, otherwise the next download would reuse it and never
    // look at the part.
    client->deleteArtifact({release(), installer()});
    server.clearRequests();
    write(part(), bytes);
    EXPECT_EQ(await(client->download(release())), installer());
    EXPECT_EQ(fileRequests(), 0) << "a part of exactly the announced size is not fetched again";

    client->deleteArtifact({release(), installer()});
    // The right length with the wrong content: the digest fails and the call throws without asking
    // the server. Dropping the part lets a later call start from nothing instead of failing on the
    // same bytes again.
    write(part(), QByteArray(bytes.size(), 'x'));
    EXPECT_THROW(await(client->download(release())), UpdateException);
    EXPECT_EQ(fileRequests(), 0);
    EXPECT_FALSE(QFile::exists(part())) << "a part that fails the digest is dropped";
}

TEST_F(UpdateDownloadTest, AServerIgnoringTheRangeRewritesThePart)
{
    // The answer then holds the whole file. Appending it to the 5000 kept bytes would give 205000
    // bytes and a wrong digest, so the part has to be rewritten from its start.
    server.setFault(kPath, FakeUpdateServer::Fault::IgnoreRange);
    write(part(), bytes.left(5000));
    auto client = service();
    await(client->download(release()));
    EXPECT_EQ(server.requestsFor(kPath).first().header("range"), "bytes=5000-");
    EXPECT_EQ(read(installer()), bytes);
}

TEST_F(UpdateDownloadTest, ARefusedRangeDropsThePartAndFails)
{
    write(part(), bytes + "more");
    auto client = service();
    try {
        // With size 0 the service cannot see that the part is too long. It asks for a range from
        // byte 200004, past the end of the 200000, and the server refuses with 416. Removing the
        // part is what lets the next call succeed, as it then sends no range.
        await(client->download(release(0)));
        FAIL() << "416 must fail the call";
    } catch (const HttpFailure &failure) {
        EXPECT_EQ(failure.status(), 416);
    }
    EXPECT_FALSE(QFile::exists(part()));
    EXPECT_EQ(await(client->download(release(0))), installer());
    EXPECT_FALSE(server.requestsFor(kPath).last().hasHeader("range"));
}

TEST_F(UpdateDownloadTest, WithoutSizeOrLengthProgressComesOnlyAtTheEnd)
{
    // Neither the release nor the answer tells the total, so no fraction can be worked out while
    // bytes arrive; the single report is the final 1.0.
    server.setFault(kPath, FakeUpdateServer::Fault::NoLength);
    auto client = service();
    QList<double> progress;
    await(client->download(release(0), [&](double f) { progress.append(f); }));
    EXPECT_EQ(progress, QList<double>{1.0});
    EXPECT_EQ(read(installer()), bytes);
}

TEST_F(UpdateDownloadTest, AnInterruptedTransferKeepsItsBytesForTheNextAttempt)
{
    server.setFault(kPath, FakeUpdateServer::Fault::CutAfter, 60000);
    auto client = service();
    EXPECT_ANY_THROW(await(client->download(release())));
    const qint64 kept = QFileInfo(part()).size();
    EXPECT_GT(kept, 0);
    // The part may hold less than the server sent, since bytes still in transit at the cut need
    // not have reached the disk.
    EXPECT_LE(kept, 60000);

    // The second attempt runs into the receive timeout set in service(). It may add to the part
    // but must not shorten it, so that the third attempt can finish the file.
    server.setFault(kPath, FakeUpdateServer::Fault::Stall, 1000);
    try {
        await(client->download(release()));
        FAIL() << "a stalled transfer must time out";
    } catch (const HttpFailure &failure) {
        EXPECT_TRUE(failure.isTimeout());
    }
    EXPECT_GE(QFileInfo(part()).size(), kept);

    server.setFault(kPath, FakeUpdateServer::Fault::None);
    EXPECT_EQ(await(client->download(release())), installer());
    EXPECT_EQ(read(installer()), bytes);
}

TEST_F(UpdateDownloadTest, WrongBytesAndMissingFiles)
{
    server.setFault(kPath, FakeUpdateServer::Fault::WrongBytes);
    auto client = service();
    try {
        await(client->download(release()));
        FAIL();
    } catch (const UpdateException &failure) {
        EXPECT_EQ(failure.message(), u"SHA-256 mismatch"_s);
    }
    // Bytes that fail the digest leave neither a part nor an installer, so a retry does not resume
    // from wrong content.
    EXPECT_FALSE(QFile::exists(part()));
    EXPECT_FALSE(QFile::exists(installer()));

    server.setFault(kPath, FakeUpdateServer::Fault::NotFound);
    try {
        await(client->download(release()));
        FAIL();
    } catch (const HttpFailure &failure) {
        EXPECT_EQ(failure.status(), 404);
    }

    server.setFile(kPath, QByteArray());
    try {
        // The release still carries the digest of the full payload, so a digest check would report
        // a mismatch. The expected message shows that an empty answer is recognised before that.
        await(client->download(release(0)));
        FAIL();
    } catch (const UpdateException &failure) {
        EXPECT_EQ(failure.message(), u"Empty update response"_s);
    }
}

TEST_F(UpdateDownloadTest, TwoDownloadsOfOneInstallerShareOneTransfer)
{
    // Two separate services on one folder: the sharing is not bound to a single UpdateService
    // object.
    auto first = service();
    auto second = service();
    QList<double> secondProgress;
    // Both are started before either is awaited, so the second finds the first still under way. It
    // joins that transfer and yet gets progress reports of its own.
    auto a = first->download(release());
    auto b = second->download(release(), [&](double f) { secondProgress.append(f); });
    EXPECT_EQ(await(std::move(a)), installer());
    EXPECT_EQ(await(std::move(b)), installer());
    EXPECT_EQ(fileRequests(), 1);
    ASSERT_FALSE(secondProgress.isEmpty());
    EXPECT_EQ(secondProgress.last(), 1.0);
}

// The download as the gate and the updates screen run it: the installer, or the message to show
// in place of an exception.
TEST_F(UpdateDownloadTest, AFetchForAControllerGivesTheInstallerOrTheMessageToShow)
{
    auto client = service();
    QObject controller;
    QList<double> progress;
    const InstallerFetch fetched =
        await(client->fetchInstaller(release(), &controller, [&](double f) { progress.append(f); }));
    EXPECT_EQ(fetched.file, installer());
    EXPECT_TRUE(fetched.failure.isEmpty());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 1.0);

    // Without this the second fetch would reuse the good installer and never meet the wrong bytes.
    client->deleteArtifact(DownloadedArtifact{release(), installer()});
    server.setFault(kPath, FakeUpdateServer::Fault::WrongBytes);
    // A failed fetch returns normally, with no file and the exception's message as the text to
    // show. An empty progress callback is accepted.
    const InstallerFetch refused = await(client->fetchInstaller(release(), &controller, {}));
    EXPECT_FALSE(refused.file.has_value());
    EXPECT_EQ(refused.failure, u"SHA-256 mismatch"_s);
}

// A controller closed while its installer still arrives hears no more of it; the transfer ends.
TEST_F(UpdateDownloadTest, AFetchStopsReportingToAControllerThatIsGone)
{
    auto client = service();
    auto controller = std::make_unique<QObject>();
    int reports = 0;
    const InstallerFetch fetched = await(client->fetchInstaller(release(), controller.get(), [&](double) {
        ++reports;
        // Destroys the controller from within its own report, the tightest moment for it. A
        // further report would raise the count to 2; resetting the empty pointer again does
        // nothing.
        controller.reset();
    }));
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(fetched.file, installer());
    EXPECT_EQ(read(installer()), bytes);
}

TEST(UpdateArtifactNames, NamesAndExtensions)
{
    struct Case
    {
        QString url;
        QString extension;
    };
    // The query is ignored and ".tar.gz" is kept as a whole. Matching is by lower case: "app.apk"
    // keeps its extension while "app.APK" falls back to ".exe", as do a folder, a malformed
    // address and an empty one.
    const Case cases[] = {
        {u"https://h/a/setup.exe"_s, u".exe"_s},     {u"https://h/a/SETUP.EXE"_s, u".exe"_s},
        {u"https://h/a/"_s, u".exe"_s},              {u"https://h/pkg.tar.gz?sig=1"_s, u".tar.gz"_s},
        {u"https://h/app.apk"_s, u".apk"_s},         {u"https://h/app.APK"_s, u".exe"_s},
        {u"::not a url::"_s, u".exe"_s},             {u""_s, u".exe"_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(UpdateService::_extensionFor(c.url), c.extension) << c.url.toStdString();
    EXPECT_EQ(UpdateService::_safeName(u"1.4.0+15"_s), u"1.4.0_15"_s);
    EXPECT_EQ(UpdateService::_safeName(u"1 2/3"_s), u"1_2_3"_s);

    QTemporaryDir dir;
    UpdateServiceOptions options;
    options.downloadDirectory = dir.filePath(u"nested/folder"_s);
    UpdateService client(u"http://127.0.0.1:1"_s, options);
    AppRelease r;
    r.version = u"1.4.0"_s;
    r.buildNumber = 15;
    r.url = u"https://h/x.exe"_s;
    EXPECT_EQ(QFileInfo(client.artifactFile(r)).fileName(), u"tillo-zanto-1.4.0_15.exe"_s);
    // Both missing levels of the folder have been created by now.
    EXPECT_TRUE(QDir(options.downloadDirectory).exists());
}

TEST(UpdateArtifactNames, EveryVersionKeepsItsSafeNameUnlessTheFileSystemCannotTakeIt)
{
    QTemporaryDir dir;
    UpdateServiceOptions options;
    options.downloadDirectory = dir.path();
    UpdateService client(u"http://127.0.0.1:1"_s, options);
    // The temporary folder may be reached through a symbolic link, so both sides of the later
    // comparison use the resolved path.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();

    struct Case
    {
        QString version;
        int build = 0;
        QString name; // empty: cut to fit and marked with a digest of the version
    };
    // 300 characters in all. The prefix takes 12 bytes and ".exe" 4, so 234 characters of version
    // give a name of 250, and ".part" or ".json" brings it to exactly 255. With 235 the name has
    // to be cut.
    const QString longVersion = u"1."_s + QString(298, u'9');
    const Case cases[] = {
        {u"1.4.0"_s, 0, u"tillo-zanto-1.4.0.exe"_s},
        {u"1.4.0"_s, 15, u"tillo-zanto-1.4.0_15.exe"_s},
        {u"2.0.0-rc.1"_s, 0, u"tillo-zanto-2.0.0-rc.1.exe"_s},
        {u".."_s, 0, u"tillo-zanto-...exe"_s},
        // A blank or a "/" becomes "_", whatever other version has that name already.
        {u"1.4.0 beta"_s, 0, u"tillo-zanto-1.4.0_beta.exe"_s},
        {u"1.4.0/beta"_s, 0, u"tillo-zanto-1.4.0_beta.exe"_s},
        {u"1.4.0\\beta"_s, 0, u"tillo-zanto-1.4.0_beta.exe"_s},
        {u"1.4.0_beta"_s, 0, u"tillo-zanto-1.4.0_beta.exe"_s},
        {u"1.4.0-RC1"_s, 0, u"tillo-zanto-1.4.0-RC1.exe"_s},
        {u"1.4.0-0123456789abcdef"_s, 0, u"tillo-zanto-1.4.0-0123456789abcdef.exe"_s},
        {u"../../outside"_s, 0, u"tillo-zanto-.._.._outside.exe"_s},
        // One "_" per character, whatever its encoding takes.
        {u"1.4.0-é"_s, 0, u"tillo-zanto-1.4.0-_.exe"_s},
        {u"1.4.0-e\u0301"_s, 0, u"tillo-zanto-1.4.0-e_.exe"_s},
        {u"١.٤.٠"_s, 0, u"tillo-zanto-_._._.exe"_s},
        {u"1.4.0-\U0001F600"_s, 0, u"tillo-zanto-1.4.0-_.exe"_s},
        // The longest name that leaves room for ".part" and ".json" within 255 bytes, then longer.
        {longVersion.left(234), 0, u"tillo-zanto-"_s + longVersion.left(234) + u".exe"_s},
        {longVersion.left(235), 0, QString()},
        {longVersion, 0, QString()},
        {longVersion + u'8', 0, QString()},
    };
    // Collects the cut names to show that they differ. The last two versions agree in their first
    // 300 characters, so cutting alone would give both the same name; the digest at the end
    // separates them.
    std::set<QString> cut;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version.toStdString() + "+" + std::to_string(c.build));
        AppRelease release;
        release.version = c.version;
        release.buildNumber = c.build;
        release.url = u"https://h/setup.exe"_s;
        const QString file = client.artifactFile(release);
        const QString name = QFileInfo(file).fileName();
        if (c.name.isEmpty()) {
            EXPECT_TRUE(name.startsWith(u"tillo-zanto-"_s + longVersion.left(200)));
            EXPECT_TRUE(QRegularExpression(u"-[0-9a-f]{16}\\.exe$"_s).match(name).hasMatch()) << name.toStdString();
            EXPECT_TRUE(cut.insert(name).second) << "two long versions cut to one name";
        } else {
            EXPECT_EQ(name, c.name);
        }
        EXPECT_LE(name.toUtf8().size() + 5, 255) << "room for the .part and .json companions";
        // The name depends on the release alone, with no random or counted part; otherwise a later
        // start could not find its download.
        EXPECT_EQ(client.artifactFile(release), file) << "the same version finds its file again";
        // The file and both companions can be written, inside the folder.
        for (const QString &path : QStringList{file, file + u".part"_s, file + u".json"_s}) {
            QFile out(path);
            EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << out.errorString().toStdString();
            // Separators in a version must not lead out of the folder: "../../outside" stays a
            // plain file name in it.
            EXPECT_EQ(QFileInfo(path).canonicalPath(), folder);
        }
    }
}

// Two versions whose safe forms meet share one file: the digest tells the other's installer from
// the wanted one, which is downloaded again and is the only one ever verified.
TEST_F(UpdateDownloadTest, TwoVersionsSharingANameNeverTakeTheOtherOnesInstaller)
{
    // Base64 makes this content unlike the fixture's payload from its start; payload(1000) by
    // itself would equal the first 1000 bytes of it.
    const QByteArray otherBytes = payload(1000).toBase64();
    server.setFile(u"/files/other.exe"_s, otherBytes);
    auto client = service();
    AppRelease first = release();
    first.version = u"1.4.0 beta"_s;
    first.buildNumber = 0;
    AppRelease second = first;
    second.version = u"1.4.0/beta"_s;
    second.url = server.urlFor(u"/files/other.exe"_s);
    second.sha256 = sha(otherBytes);
    second.size = otherBytes.size();
    ASSERT_EQ(client->artifactFile(first), client->artifactFile(second));

    const QString file = await(client->download(first));
    // The first version's installer is already at this path. Its digest does not match the second
    // release, so it is replaced, and the sidecar with it, which is why the listing below names
    // the second.
    EXPECT_EQ(await(client->download(second)), file);
    EXPECT_EQ(read(file), otherBytes);
    EXPECT_TRUE(await(client->verify(file, second)));
    EXPECT_FALSE(await(client->verify(file, first)));
    const QList<DownloadedArtifact> listed = client->downloadedArtifacts();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().release, second);
}

TEST(UpdateArtifactListing, ListsSidecarsAndInferredFilesNewestFirst)
{
    QTemporaryDir dir;
    UpdateServiceOptions options;
    options.downloadDirectory = dir.path();
    UpdateService client(u"http://127.0.0.1:1"_s, options);

    AppRelease known;
    known.version = u"1.4.0"_s;
    known.sha256 = u"ab"_s;
    const QString knownFile = dir.filePath(u"tillo-zanto-1.4.0.exe"_s);
    write(knownFile, "x");
    Json sidecar = Json::object();
    sidecar["release"] = known.toJson();
    write(knownFile + u".json"_s, QByteArray::fromStdString(sidecar.dump()));

    write(dir.filePath(u"tillo-zanto-update-1.3.0.exe"_s), "x");
    write(dir.filePath(u"tillo-zanto-2.0.0.apk"_s), "x");
    write(dir.filePath(u"tillo-zanto-notes.txt"_s), "x");
    write(dir.filePath(u"other-1.9.0.exe"_s), "x");
    write(dir.filePath(u"tillo-zanto-1.5.0.exe.part"_s), "x");
    // A sidecar without its installer is not listed, though the release inside it is readable.
    write(dir.filePath(u"tillo-zanto-9.0.0.exe.json"_s), QByteArray::fromStdString(sidecar.dump()));
    write(dir.filePath(u"tillo-zanto-8.0.0.exe"_s), "x");
    // An unreadable sidecar keeps its installer out of the list; the version is not inferred from
    // the name in that case.
    write(dir.filePath(u"tillo-zanto-8.0.0.exe.json"_s), "{not json");
    QDir(dir.path()).mkdir(u"tillo-zanto-7.0.0.exe"_s);

    const auto artifacts = client.downloadedArtifacts();
    QStringList versions;
    for (const auto &artifact : artifacts)
        versions.append(artifact.release.version);
    // Newest means the highest version, not the latest file: 1.3.0 was written after 1.4.0 and
    // still comes last. The ".part", the text file, the foreign name and the directory are passed
    // over.
    EXPECT_EQ(versions, (QStringList{u"2.0.0"_s, u"1.4.0"_s, u"1.3.0"_s}));
    EXPECT_EQ(artifacts[1].release.sha256, u"ab"_s);
    // Without a sidecar the version comes from the file name and the digest stays empty, so such
    // an entry cannot pass verification by itself.
    EXPECT_EQ(artifacts[2].release.sha256, u""_s);
    EXPECT_EQ(artifacts[2].release.application, u"zanto"_s);
    EXPECT_TRUE(QFile::exists(dir.filePath(u"tillo-zanto-9.0.0.exe.json"_s))) << "an orphan sidecar stays";

    // Deleting takes the installer and both companions, so no partial file is left for a later
    // download to resume.
    write(knownFile + u".part"_s, "p");
    client.deleteArtifact(artifacts[1]);
    EXPECT_FALSE(QFile::exists(knownFile));
    EXPECT_FALSE(QFile::exists(knownFile + u".json"_s));
    EXPECT_FALSE(QFile::exists(knownFile + u".part"_s));
}

TEST(UpdateArtifactListing, ExistingArtifactNeedsTheAnnouncedSize)
{
    QTemporaryDir dir;
    UpdateServiceOptions options;
    options.downloadDirectory = dir.path();
    UpdateService client(u"http://127.0.0.1:1"_s, options);
    AppRelease r;
    r.version = u"3.0"_s;
    r.url = u"https://h/s.exe"_s;
    // Three answers from one five-byte file: without an announced size its presence is enough,
    // with 5 it matches, with 6 it does not count. The release has no digest here, so a true
    // result says nothing about the content.
    EXPECT_FALSE(client.existingArtifact(r));
    write(client.artifactFile(r), "12345");
    EXPECT_TRUE(client.existingArtifact(r));
    r.size = 5;
    EXPECT_TRUE(client.existingArtifact(r));
    r.size = 6;
    EXPECT_FALSE(client.existingArtifact(r));
}
