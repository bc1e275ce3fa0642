/*
 * Exercises the picture cache with real HTTP requests to a small server that lives in the test
 * process. A typical test registers an answer for a path, awaits ensureCached, then compares the
 * returned path, the files in the cache folder and the number of requests the server saw. Two
 * tests need no network and check how addresses become file names and which addresses are
 * accepted. The download limits are static state shared by the whole process, so the fixture sets
 * them before each test and puts the defaults back afterwards.
 */
#include "core/errors.h"
#include "core/http_client_factory.h"
#include "data/local/local_image_cache.h"
#include "support/await.h"
#include "support/loopback_http_proxy.h"
#include "support/temp_data_dir.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A tiny picture server on 127.0.0.1: one answer per path, every request counted.
class PictureServer
{
public:
    // Filled by position, so the field order matters: {200, {}, true, true} is an empty body with
    // a length and with stall set.
    struct Answer
    {
        int status = 200;
        QByteArray body;
        // False leaves out Content-Length, so the client learns the size only by reading until the
        // connection closes.
        bool withLength = true;
        // The request is counted but never answered, and the connection is left open, so the
        // client has to give up by itself.
        bool stall = false;
        // Raw header lines pasted in before the blank line; each must end with its own \r\n.
        QByteArray headers = {};
    };

    PictureServer()
    {
        // Port 0 lets the system choose a free port, so test runs side by side do not collide.
        _server.listen(QHostAddress(u"127.0.0.1"_s), 0);
        QObject::connect(&_server, &QTcpServer::newConnection, &_server, [this] {
            // One signal may stand for several waiting connections, hence the loop until none is
            // left.
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    QString url(const QString &path) const
    {
        return u"http://127.0.0.1:"_s + QString::number(_server.serverPort()) + path;
    }
    // The path is matched against the request target as sent, so a query would be part of it. A
    // second answer for the same path replaces the first.
    void answer(const QString &path, Answer answer) { _answers.insert(path, std::move(answer)); }
    int requests(const QString &path) const { return _requests.value(path); }

private:
    // Runs on every readyRead and answers once the header block is complete. The request is
    // counted before the stall check, so stalled and unknown paths count too.
    void serve(QTcpSocket *socket)
    {
        // Headers may come in several pieces, so they are gathered per socket. This is a reference
        // into the hash and is no longer valid after the remove below, which is why the request
        // line is split off first.
        QByteArray &buffer = _buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        _buffers.remove(socket);
        // "GET /a.png HTTP/1.1" splits into three parts and the middle one is the path. A line
        // without a space gives an empty path.
        const QString path = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
        _requests[path] += 1;
        // A path without a registered answer gets a 404, which tests use as the missing picture.
        const Answer answer = _answers.value(path, Answer{404, "missing"});
        if (answer.stall)
            return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + " X\r\n"
                               "Content-Type: image/png\r\nConnection: close\r\n";
        response += answer.headers;
        if (answer.withLength)
            response += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        response += "\r\n" + answer.body;
        socket->write(response);
        // Closes only after the pending bytes are written. For an answer without a length, this
        // close is what marks the end of the body.
        socket->disconnectFromHost();
    }

    QTcpServer _server;
    QHash<QString, Answer> _answers;
    QHash<QString, int> _requests;
    QHash<QTcpSocket *, QByteArray> _buffers;
};

class LocalImageCacheTest : public ::testing::Test
{
protected:
    // 64 KiB and 20 seconds leave ample room for the small bodies here; the failure test sets
    // tighter limits of its own.
    void SetUp() override { LocalImageCache::setDownloadLimits({64 * 1024, std::chrono::milliseconds(20000)}); }
    void TearDown() override { LocalImageCache::setDownloadLimits({}); }

    // Lists hidden files as well, so any temporary file left behind shows up in the comparisons.
    QStringList cacheFiles() const
    {
        return QDir(LocalImageCache::directory()).entryList(QDir::Files | QDir::Hidden);
    }

    TempDataDir dir;
    PictureServer server;
    HttpClientFactory factory;
};

// Works out the expected name apart from the cache's code. SHA-256 has 32 bytes, hence the 64 hex
// digits in the pattern below.
QString digestOf(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

TEST_F(LocalImageCacheTest, FileNamesAreTheDigestAndASafeExtensionInsideTheFolder)
{
    // Each address is paired with its expected extension. The letter case is kept, the query is
    // ignored, and a name that merely starts with a dot has no extension. Anything but a short run
    // of ASCII letters and digits becomes .img: "verylongext" has 11 letters, one more than the 10
    // the pattern allows. A file: address still gets a name, because refusing schemes is the job
    // of _resolve.
    const std::vector<std::pair<QString, QString>> cases = {
        {u"https://cdn.example/img/Photo.JPG"_s, u".JPG"_s},
        {u"https://cdn.example/img/photo.png?size=2&name=x.gif"_s, u".png"_s},
        {u"https://cdn.example/img/photo.png/"_s, u".png"_s},
        {u"https://cdn.example/archive.tar.gz"_s, u".gz"_s},
        {u"https://cdn.example/img/photo"_s, u".img"_s},
        {u"https://cdn.example/img/.hidden"_s, u".img"_s},
        {u"https://cdn.example/"_s, u".img"_s},
        {u"https://cdn.example"_s, u".img"_s},
        {u"https://cdn.example/a/.."_s, u".img"_s},
        {u"https://cdn.example/a/b.png%2F..%2F..%2Fetc%2Fpasswd"_s, u".img"_s},
        {u"https://cdn.example/a/b.%2e%2e%2fx"_s, u".img"_s},
        {u"https://cdn.example/a/b..\\..\\win.ini\\x"_s, u".img"_s},
        {u"https://cdn.example/a/b.c:d"_s, u".img"_s},
        {u"https://cdn.example/a/b.png:stream"_s, u".img"_s},
        {u"https://cdn.example/a/b.verylongext"_s, u".img"_s},
        {u"https://cdn.example/a/b.pngé"_s, u".img"_s},
        {u"https://cdn.example/a/b. png"_s, u".img"_s},
        {u"file:///etc/passwd"_s, u".img"_s},
        {u"file:///C:/Windows/win.ini"_s, u".ini"_s},
        {u"data:image/png;base64,iVBORw0KGgo="_s, u".img"_s},
        {u"../../outside.png"_s, u".png"_s},
        {u"not a url at all/..\\.."_s, u".img"_s},
    };
    // canonicalFilePath gives an empty string for a folder that does not exist, so the comparison
    // below also needs the folder to be there already.
    const QString folder = QFileInfo(LocalImageCache::directory()).canonicalFilePath();
    // Leaves no room for a slash, a backslash, a colon or a second dot, so a matching name cannot
    // point outside the folder.
    const QRegularExpression safeName(u"^[0-9a-f]{64}\\.[A-Za-z0-9]{1,10}$"_s);
    for (const auto &[url, extension] : cases) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_EQ(LocalImageCache::_extension(url), extension);
        const QString name = LocalImageCache::_name(url);
        // The digest covers the whole address text, query included, although the extension ignores
        // the query.
        EXPECT_EQ(name, digestOf(url) + extension);
        EXPECT_TRUE(safeName.match(name).hasMatch());
        EXPECT_EQ(QFileInfo(LocalImageCache::_file(url)).absolutePath(), folder);
    }
    // Addresses that differ only in their query are two files.
    EXPECT_NE(LocalImageCache::_file(u"https://cdn.example/a.png?v=1"_s),
              LocalImageCache::_file(u"https://cdn.example/a.png?v=2"_s));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(LocalImageCacheTest, OnlyHttpAddressesAndRootedPathsWithABaseResolve)
{
    const std::optional<QString> none;
    const std::optional<QString> base = u"https://api.example:8443/v1/catalog?page=2"_s;
    const std::vector<std::tuple<QString, std::optional<QString>, std::optional<QString>>> cases = {
        {u"  https://cdn.example/a.png \n"_s, none, u"https://cdn.example/a.png"_s},
        {u"http://cdn.example/a.png"_s, base, u"http://cdn.example/a.png"_s},
        {u"   "_s, base, none},
        {u"/img/a.png"_s, none, none},
        {u"/img/a.png"_s, u""_s, none},
        {u"/img/a.png?v=3"_s, base, u"https://api.example:8443/img/a.png?v=3"_s},
        {u"img/a.png"_s, base, none},
        {u"HTTPS://cdn.example/a.png"_s, base, none},
        {u"file:///etc/passwd"_s, base, none},
        {u"data:image/png;base64,iVBORw0KGgo="_s, base, none},
        {u"javascript:alert(1)"_s, base, none},
        {u"ftp://cdn.example/a.png"_s, base, none},
        {u"/etc/passwd"_s, u"file:///srv/catalog/"_s, none},
        {u"/a.png"_s, u"data:text/plain,x"_s, none},
    };
    for (const auto &[url, baseUrl, expected] : cases) {
        SCOPED_TRACE(url.toStdString() + " / " + baseUrl.value_or(u"(none)"_s).toStdString());
        EXPECT_EQ(LocalImageCache::_resolve(url, baseUrl), expected);
    }
    // A base that cannot be parsed is an error, unlike a missing or empty one, which just gives no
    // result.
    EXPECT_THROW((void)LocalImageCache::_resolve(u"/a.png"_s, u"http://exa mple/%zz"_s), InvalidDataError);
}

TEST_F(LocalImageCacheTest, TwoCallersShareOneDownloadAndTheFileIsReused)
{
    const QByteArray picture(3000, 'p');
    server.answer(u"/img/Dish.PNG"_s, {200, picture});
    const QString url = server.url(u"/img/Dish.PNG"_s);

    // The blanks around the first address are trimmed before the lookup, so both calls mean the
    // same download.
    auto first = LocalImageCache::ensureCached(factory, u"  "_s + url + u"  "_s);
    auto second = LocalImageCache::ensureCached(factory, url);
    // Checked before anything is awaited: ensureCached must have registered the download by the
    // time it returns, or the second caller would start another.
    EXPECT_EQ(LocalImageCache::_inFlightCount(), 1);
    const auto a = await(std::move(first));
    const auto b = await(std::move(second));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a, b);
    EXPECT_EQ(server.requests(u"/img/Dish.PNG"_s), 1);
    EXPECT_TRUE(a->endsWith(u".PNG"_s));
    QFile file(*a);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), picture);
    // The finished picture is the only file, so no temporary one remains.
    EXPECT_EQ(cacheFiles(), QStringList{QFileInfo(*a).fileName()});
    EXPECT_EQ(LocalImageCache::_inFlightCount(), 0);

    EXPECT_EQ(LocalImageCache::localPath(url), a);
    // localPath takes the text as given. With a trailing blank the digest differs and no file is
    // found, whereas ensureCached trims first.
    EXPECT_FALSE(LocalImageCache::localPath(url + u" "_s).has_value());
    // Served from the file: the request count below is still 1.
    EXPECT_EQ(await(LocalImageCache::ensureCached(factory, url)), a);
    EXPECT_EQ(server.requests(u"/img/Dish.PNG"_s), 1);
}

TEST_F(LocalImageCacheTest, AFailedDownloadLeavesNothingAndIsTriedAgain)
{
    // The bodies of 5000 bytes would pass the fixture's 64 KiB, so the limit drops to 1000. The
    // 300 ms keep the stalled request short.
    LocalImageCache::setDownloadLimits({1000, std::chrono::milliseconds(300)});
    server.answer(u"/big.png"_s, {200, QByteArray(5000, 'b')});
    // Without a length the excess cannot be known from the headers, only while the body is being
    // read.
    server.answer(u"/big-unannounced.png"_s, {200, QByteArray(5000, 'b'), false});
    server.answer(u"/stall.png"_s, {200, {}, true, true});
    server.answer(u"/error.png"_s, {500, "oops"});
    // The redirect leads to a local file. It must count as a failed download and not bring that
    // file into the cache.
    server.answer(u"/to-file.png"_s, {302, {}, true, false, "Location: file:///etc/hostname\r\n"});

    for (const QString &path : {u"/missing.png"_s, u"/big.png"_s, u"/big-unannounced.png"_s,
                               u"/stall.png"_s, u"/error.png"_s, u"/to-file.png"_s}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(await(LocalImageCache::ensureCached(factory, server.url(path))).has_value());
        EXPECT_TRUE(cacheFiles().isEmpty()) << cacheFiles().join(u' ').toStdString();
        // A failed download has to leave the in-flight table as well, or later callers would be
        // tied to one that is already over.
        EXPECT_EQ(LocalImageCache::_inFlightCount(), 0);
        const int first = server.requests(path);
        EXPECT_FALSE(await(LocalImageCache::ensureCached(factory, server.url(path))).has_value());
        // A stalled request may be cut before the server has read it on a busy machine. Counts are
        // compared, not fixed: Qt's transport resends a GET on its own when the server's close is
        // seen before its answer, which a busy machine makes happen.
        if (path != u"/stall.png"_s) {
            EXPECT_GE(first, 1);
            EXPECT_GT(server.requests(path), first) << "the failure is not remembered";
        }
    }
}

TEST_F(LocalImageCacheTest, ALeftOverTemporaryFileIsReplaced)
{
    server.answer(u"/a.jpg"_s, {200, "fresh"});
    const QString url = server.url(u"/a.jpg"_s);
    // Uses the name the download itself writes to. The old content is 100 bytes and the new one 5,
    // so writing over it without truncating would leave 95 stale bytes for the comparison to
    // catch.
    QFile stale(LocalImageCache::_file(url) + u".tmp"_s);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(QByteArray(100, 'x'));
    stale.close();

    const auto path = await(LocalImageCache::ensureCached(factory, url));
    ASSERT_TRUE(path.has_value());
    QFile file(*path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "fresh");
    EXPECT_EQ(cacheFiles(), QStringList{QFileInfo(*path).fileName()});
}

TEST_F(LocalImageCacheTest, UnusableAddressesFetchNothing)
{
    // The server would answer this path, so a count of 0 below means that nothing was asked, not
    // that a request failed.
    server.answer(u"/a.png"_s, {200, "x"});
    for (const QString &url : {u"file:///etc/hostname"_s, u"data:image/png;base64,eA=="_s,
                              u"/a.png"_s, u"ftp://127.0.0.1/a.png"_s, u""_s}) {
        SCOPED_TRACE(url.toStdString());
        EXPECT_FALSE(await(LocalImageCache::ensureCached(factory, url)).has_value());
    }
    EXPECT_EQ(server.requests(u"/a.png"_s), 0);
    EXPECT_TRUE(cacheFiles().isEmpty());

    // The counterpart: the same rooted path works once a base is given. Against /menu/1 on this
    // server it resolves to /a.png, and one request arrives.
    const auto resolved = await(LocalImageCache::ensureCached(factory, u"/a.png"_s, server.url(u"/menu/1"_s)));
    ASSERT_TRUE(resolved.has_value());
    EXPECT_EQ(server.requests(u"/a.png"_s), 1);
}

// The picture is fetched by a client of the factory the caller gives, so through its proxy.
TEST_F(LocalImageCacheTest, DownloadsThroughTheGivenFactory)
{
    LoopbackHttpProxy proxy;
    ASSERT_TRUE(proxy.start());
    // Has to come before ensureCached, so that the client used for the download picks up the
    // proxy.
    factory.installHttpOverrides(u"127.0.0.1:"_s + QString::number(proxy.serverPort()));
    server.answer(u"/img/Tajine.png"_s, {200, "tajine"});
    const QString url = server.url(u"/img/Tajine.png"_s);

    const auto path = await(LocalImageCache::ensureCached(factory, url));
    ASSERT_TRUE(path.has_value());
    // The request still reached the picture server, so the proxy passed it on.
    EXPECT_EQ(server.requests(u"/img/Tajine.png"_s), 1);
    ASSERT_EQ(proxy.requestLines().size(), 1);
    // A client sends a proxy the full address in the request line, but sends a server just the
    // path, so this form proves the proxy was asked. The final blank ends the address, so a longer
    // one would not match.
    const QByteArray asked = "GET " + url.toLatin1() + " ";
    EXPECT_TRUE(proxy.requestLines().first().startsWith(asked))
        << proxy.requestLines().first().toStdString();
}
