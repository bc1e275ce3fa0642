// The decoder behind printed.txt reads whatever reaches a capture printer: a raster image shows as
// one line naming its picture, and one cut short says so and ends the ticket without reading past
// the bytes received.
#include "demo/escpos_decoder.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

QByteArray bytes(const char *data, int size)
{
    return QByteArray(data, size);
}

struct RasterCase
{
    const char *name;
    QByteArray input;
    QString expected;
    int pictures;
};

TEST(EscPosDecoder, RasterImagesWholeOrCutShort)
{
    // GS v 0, mode 0, one byte (8 dots) wide, two rows: ink on the first dot, then on the last.
    const QByteArray raster = bytes("\x1dv0\x00\x01\x00\x02\x00\x80\x01", 10);
    const std::vector<RasterCase> cases = {
        {"whole", raster + "\nTotal\n", u"[GS v 0 0 w=1 h=2 (2 bytes)] picture: p1\n||\n|Total|\n"_s, 1},
        {"text before it", "Merci" + raster, u"|Merci|~\n[GS v 0 0 w=1 h=2 (2 bytes)] picture: p1\n"_s, 1},
        // A header missing its height once made the decoder step backwards out of the bytes.
        {"header cut short", bytes("\x1b@\x1dv0\x00\x01\x00", 8),
         u"[ESC @]\n[GS v 0, header cut short]\n"_s, 0},
        {"data cut short", raster.left(9), u"[GS v 0 0 w=1 h=2 (2 bytes)] cut short: 1 bytes missing\n"_s, 0},
        {"size beyond the bytes", bytes("\x1dv0\x00\xff\xff\x02\x00\x80\nTotal\n", 16),
         u"[GS v 0 0 w=65535 h=2 (131070 bytes)] cut short: 131062 bytes missing\n"_s, 0},
    };
    for (const RasterCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QImage> kept;
        const QString text = EscPosDecoder::decode(c.input, [&kept](const QImage &picture) -> QString {
            kept.push_back(picture);
            return u"p"_s + QString::number(kept.size());
        });
        EXPECT_EQ(text, c.expected);
        ASSERT_EQ(int(kept.size()), c.pictures);
        if (c.pictures == 1) {
            const QImage &picture = kept.front();
            ASSERT_EQ(picture.size(), QSize(8, 2));
            EXPECT_LT(qGray(picture.pixel(0, 0)), 128);
            EXPECT_GT(qGray(picture.pixel(7, 0)), 128);
            EXPECT_LT(qGray(picture.pixel(7, 1)), 128);
            EXPECT_GT(qGray(picture.pixel(0, 1)), 128);
        }
    }
}

TEST(EscPosDecoder, WithoutASinkARasterIsItsLineAlone)
{
    EXPECT_EQ(EscPosDecoder::decode(bytes("\x1dv0\x00\x01\x00\x01\x00\xff\n", 10)),
              u"[GS v 0 0 w=1 h=1 (1 bytes)]\n||\n"_s);
}

} // namespace
