#include "ui/sales/catalogue_images.h"

#include "core/http_client_factory.h"
#include "demo/fake_back_office.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray png(int side)
{
    QImage image(side, side, QImage::Format_RGB32);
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
        QSignalSpy updated(&images, &CatalogueImages::updated);
        EXPECT_EQ(images.picture(address, 20, &picture), CatalogueImages::State::Loading);
        ASSERT_TRUE(QTest::qWaitFor([&] { return updated.count() > 0; }, 10000));
        EXPECT_EQ(images.picture(address, 20, &picture), c.expected);
        EXPECT_EQ(picture.isNull(), c.expected != CatalogueImages::State::Ready);
    }
    const qsizetype asked = server.requests().size();
    QPixmap again;
    EXPECT_EQ(images.picture(server.origin() + u"/api/v1/zanto/text.png"_s, 20, &again), CatalogueImages::State::Failed);
    EXPECT_EQ(server.requests().size(), asked);
}
