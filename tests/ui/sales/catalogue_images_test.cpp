#include "ui/sales/catalogue_images.h"

#include "core/http_client_factory.h"
#include "data/local/local_image_cache.h"
#include "demo/fake_back_office.h"
#include "support/wait_until.h"
#include "support/temp_data_dir.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray png(int side, int height = 0)
{
    QImage image(side, height > 0 ? height : side, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// A picture that is not in the cache is fetched once into memory; an answer that is not a
// picture, or one over the size cap (a picture that decodes, followed by padding), fails and is
// not asked for again.
TEST(CatalogueImages, FetchesAPictureAndRefusesWhatIsNoPictureOrTooLarge)
{
    FakeBackOffice server;
    ASSERT_TRUE(server.start());
    server.overrideRoute("GET", u"/good.png"_s, FakeReply::raw(png(40)));
    server.overrideRoute("GET", u"/text.png"_s, FakeReply::raw("not a picture"));
    server.overrideRoute("GET", u"/huge.png"_s, FakeReply::raw(png(40) + QByteArray(CatalogueImages::maxBytes, 0)));
    HttpClientFactory factory;
    CatalogueImages images(&factory);
    struct Case
    {
        const char *path;
        CatalogueImages::State expected;
    };
    for (const Case &c : {Case{"/good.png", CatalogueImages::State::Ready}, Case{"/text.png", CatalogueImages::State::Failed},
                          Case{"/huge.png", CatalogueImages::State::Failed}}) {
        SCOPED_TRACE(c.path);
        const QString address = server.origin() + u"/api/v1/zanto"_s + QString::fromLatin1(c.path);
        QPixmap picture;
        EXPECT_EQ(images.picture(address, 20, &picture), CatalogueImages::State::Loading);
        // Fetched, then decoded off the UI thread.
        ASSERT_TRUE(waitUntil([&] { return images.picture(address, 20, &picture) != CatalogueImages::State::Loading; }));
        EXPECT_EQ(images.picture(address, 20, &picture), c.expected);
        EXPECT_EQ(picture.isNull(), c.expected != CatalogueImages::State::Ready);
    }
    const qsizetype asked = server.requests().size();
    QPixmap again;
    EXPECT_EQ(images.picture(server.origin() + u"/api/v1/zanto/text.png"_s, 20, &again), CatalogueImages::State::Failed);
    EXPECT_EQ(server.requests().size(), asked);
}

// A cached picture is decoded off the UI thread: the first ask says it is loading, updated() says
// when it is ready, decoded at the width asked and scaled into the box, its proportions kept, as
// the tile draws it.
TEST(CatalogueImages, ACachedPictureIsDecodedAwayAndFittedToItsBox)
{
    TempDataDir data;
    const QString address = u"http://127.0.0.1:9/media/wide.png"_s;
    QDir().mkpath(LocalImageCache::directory());
    QFile file(LocalImageCache::_file(address));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = png(400, 200);
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    CatalogueImages images(nullptr);
    QSignalSpy updated(&images, &CatalogueImages::updated);
    QPixmap picture;
    EXPECT_EQ(images.picture(address, 240, &picture, QSize(100, 100)), CatalogueImages::State::Loading);
    EXPECT_EQ(images.pending(), 1);
    EXPECT_EQ(images.picture(address, 240, &picture, QSize(100, 100)), CatalogueImages::State::Loading)
        << "asked again while it is decoded: one decode";
    ASSERT_TRUE(waitUntil([&] { return updated.count() > 0; }));
    EXPECT_EQ(images.pending(), 0);
    ASSERT_EQ(images.picture(address, 240, &picture, QSize(100, 100)), CatalogueImages::State::Ready);
    EXPECT_EQ(picture.size(), QSize(100, 50));
    EXPECT_EQ(picture.toImage().pixelColor(50, 25), QColor(Qt::darkGreen));

    // Without a box: the picture at the width asked for.
    ASSERT_EQ(images.picture(address, 72, &picture), CatalogueImages::State::Loading);
    ASSERT_TRUE(waitUntil([&] { return updated.count() > 1; }));
    ASSERT_EQ(images.picture(address, 72, &picture), CatalogueImages::State::Ready);
    EXPECT_EQ(picture.size(), QSize(72, 36));
}
